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
#include <QIcon>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace Ui { class FileChooserWindow; }

namespace app {

// The chooser's state, kept for the run. Changed only by the chooser (file_chooser_window.cpp).
struct ChooserState {
    int chooser_filter_index = -1;     // filter to select on opening; -1 keeps item 0
    bool chooser_lock_filter = false;  // the filter box is disabled
    QStringList chooser_paths;         // the chosen paths, in the order of the selected rows
    QString chooser_result;            // the same joined by ";"; empty when nothing was chosen
    QString chooser_last_folder;       // folder of the last confirmed choice
    QString chooser_old_name;          // a row's name when its renaming began
};
const ChooserState& chooser_state();
// For tests: the state to set up a chooser with.
ChooserState& chooser_state_for_tests();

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
    // Enter in the folder line "目录显示框": lists the folder (or special folder) it names.
    void list_typed_folder();
    // The image of a file's row: 5 a folder; by the extension txt 1, ini 14, zip and rar 0, tml
    // and htm 2, gif and png 6, bmp 7, jpg 8, swf 11, e 16, flv 17; else the file type's own
    // icon, appended to the image list; else 9 for a program, 10 for any other file.
    int file_icon_index(const QString& path);
    // The image list of the file list: the stored images 0 to 17, then those appended.
    QIcon chooser_image(int index) const;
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
    // A row with image (by default the folder's or file_icon_index's); filling it is no renaming.
    QTreeWidgetItem* add_row(const QString& name, const QString& path, bool folder, int image = -1);
    void clear_rows();
    void end_renaming();
    void fill_image_list();
    // A name typed into "文件名框" that no selected row has: lists it when it is a folder,
    // returns it when it is a file. False when the selected rows are the answer.
    bool choose_typed_name(const QString& typed);

    static constexpr int folder_image = 5;
    static constexpr int program_image = 9;
    static constexpr int other_file_image = 10;
    static constexpr int drive_image = 12;
    static constexpr int stored_image_count = 18;

    std::unique_ptr<Ui::FileChooserWindow> ui_;
    // The row whose label is being edited by "重命名"; none once its editor closed.
    QTreeWidgetItem* renaming_row_ = nullptr;
    std::vector<QIcon> images_;
    std::map<QString, int> own_images_;  // icon name → its appended image
};

}  // namespace app
