#pragma once
// The program's own file chooser "选择文件对话框": a drop-down folder tree, buttons for the
// special folders, a file list with icons, a picture preview, the filter and file name boxes
// and a popup menu to open, delete or rename a file. It is shown modally by open_file_chooser
// and gives the full paths of the chosen files.
//
// The special folders: "我的电脑" lists the mounted volumes, "我的文档" and "桌面" the XDG
// folders, "网上邻居" the shared folder (XDG_PUBLICSHARE_DIR), "我最近的文档" the desktop's
// recently used files (read only). Shortcuts are symbolic links; a folder is what the file
// system says is one. Thread: the user-interface thread only.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

namespace Ui { class FileChooserWindow; }

namespace app {

// The chooser's state, kept for the run.
extern int chooser_filter_index;     // filter to select on opening; -1 keeps item 0
extern int chooser_lock_filter;      // not 0: the filter box is disabled
extern QStringList chooser_paths;    // the chosen paths, in the order of the selected rows
extern QString chooser_result;       // the same joined by ";"; empty when nothing was chosen
extern QString chooser_last_folder;  // folder of the last confirmed choice
extern QString chooser_old_name;     // a row's name when its renaming began

// Shows the chooser modally and returns the chosen paths joined by ";" (empty when cancelled);
// paths, when given, receives them one by one (Linux names may hold ";").
QString open_file_chooser(int filter_index = -1, int lock_filter = 0, QStringList* paths = nullptr);

// Sorted names grouped by extension (the text after the last ".", "无" without one, compared
// without regard to case) by exchanges: each name not yet grouped collects the later names of
// its extension, which may reorder names within a group and the groups that follow.
QStringList group_by_extension(QStringList names);
// Whether a name is listed under the filter: every name under item 0, else a name whose last
// three characters occur in the filter's text (any case), and every folder.
bool chooser_name_listed(const QString& name, bool is_folder, int filter_index, const QString& filter_text);
// The folders from root down to path, each a full path: "/home/me/x" under root "/" gives
// "/home", "/home/me", "/home/me/x". Empty when path does not lie under root.
QStringList folders_below(const QString& root, const QString& path);

class FileChooserWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileChooserWindow(QWidget* parent = nullptr);
    ~FileChooserWindow() override;

    Ui::FileChooserWindow* ui() const { return ui_.get(); }

    // The real folder the display stands for, without a trailing "/" (except the root); empty
    // for "我的电脑" and "我最近的文档", which are no folder.
    QString chooser_resolve_folder() const;
    // Fills the file list with folder's folders, then its files as the filter takes them.
    void chooser_list_folder(const QString& folder);
    // The volumes (and "桌面", "网上邻居") as the tree's top items; with show_computer the
    // volumes are listed too, else the last folder (or the current directory) is shown.
    void filechooser_fill_tree(bool show_computer);
    // Adds the display's folders below their volume to the tree, down to the folder itself.
    void expand_tree_to_folder();
    // Shows one of the special folders: "我的文档", "桌面", "网上邻居", "我最近的文档".
    void show_special_folder(const QString& name);
    void go_up();
    void make_new_folder();
    void open_current_file();
    void delete_current_file();
    void rename_current_file();
    void file_chooser_ok();
    // What a double-click on the row does.
    void row_double_clicked(QTreeWidgetItem* row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_preview();
    void renamed(QTreeWidgetItem* row);
    void list_display();
    void toggle_tree();
    void tree_item_chosen(QTreeWidgetItem* item);
    QTreeWidgetItem* add_row(const QString& name, const QString& path, bool folder);

    std::unique_ptr<Ui::FileChooserWindow> ui_;
    bool renaming_ = false;
};

}  // namespace app
