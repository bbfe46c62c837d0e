/*
 * Runs a modal file dialog that leaves its answer in one process-wide state object.
 * open_file_chooser writes the filter settings there, the constructor reads them, and the chosen
 * paths are read back once the window is gone. Inside the window the text of the folder line
 * decides what is listed: moving elsewhere sets that text and fills the list again. The text is a
 * path or one of five fixed names, which chooser_resolve_folder turns into a folder where there is
 * one. Rows carry their full path in path_role, so opening, deleting and choosing work on the path
 * and not on the shown name.
 */
#include "app/file_chooser_window.h"

#include "app/program_texts.h"
#include "platform/sys/file_operations.h"
#include "platform/sys/special_folders.h"
#include "platform/ui/message_box.h"
#include "ui_file_chooser_window.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace app {

namespace {
// Outlives the windows: the result is read after the window is destroyed, and chooser_last_folder
// is where the next opening starts.
ChooserState chooser;
}  // namespace

const ChooserState& chooser_state() { return chooser; }
ChooserState& chooser_state_for_tests() { return chooser; }

namespace {

// These five names are shown in the folder line and also compared with its text to tell which view
// is on, so the shown text and the comparisons must use the same constants.
const QString computer = QStringLiteral("我的电脑");
const QString documents = QStringLiteral("我的文档");
const QString desktop = QStringLiteral("桌面");
const QString recent = QStringLiteral("我最近的文档");
const QString neighbourhood = QStringLiteral("网上邻居");
const QString new_folder_name = QStringLiteral("新建文件夹");
const QString no_extension = QStringLiteral("无");
const QString preview_types = QStringLiteral("GIF JPG BMP PNG ICO ");

// Column 0 of a row or tree item holds the full path under this role. The tree's desktop and
// network items have none, and an empty path there means that the item's text is the name to show.
constexpr int path_role = Qt::UserRole;
constexpr int folder_role = Qt::UserRole + 1;
constexpr int tree_open_height = 400;

QString extension_of(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? no_extension : name.mid(dot + 1);
}

// A root that already ends in a slash gets no second one: "/" and "home" give "/home", "/home" and
// "a" give "/home/a".
QString join_path(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The file system decides, following a symbolic link to its target.
bool is_folder(const QString& path) { return QFileInfo(path).isDir(); }

// A symbolic link stands for its target.
QString target_of(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

QFileIconProvider& icons() {
    static QFileIconProvider provider;
    return provider;
}

// The image of a file's row by its extension: ";" + extension + " " found (in any case) in this
// table gives the number after it; "ip" has none and never matches.
const QString icon_table = QStringLiteral(";txt 1;ini 14;ip;zip 0;rar 0;tml 2;htm 2;gif 6;png 6;bmp 7;jpg 8;swf 11;e 16;flv 17;");

// The stored images, as the desktop's icon theme has them, else drawn here: a page with a mark
// of its kind, so that a picture never shows as a plain document.
enum class Mark { archive, text, web, picture, program, plain, movie, settings, letter };

QIcon drawn_page(Mark mark) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(26, 8);
    page.lineTo(26, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.drawLine(20, 2, 20, 8);
    painter.drawLine(20, 8, 26, 8);
    // The marks from here on are filled shapes without an outline; the letter mark sets a pen
    // again, as text is drawn with it.
    painter.setPen(Qt::NoPen);
    switch (mark) {
    case Mark::picture:
        painter.setBrush(QColor(0x5B, 0x9B, 0xE6));
        painter.drawRect(9, 12, 14, 14);
        painter.setBrush(QColor(0xF2, 0xC9, 0x4C));
        painter.drawEllipse(QPointF(19, 16), 2, 2);
        painter.setBrush(QColor(0x3C, 0x9A, 0x4A));
        painter.drawPolygon(QPolygonF({QPointF(9, 26), QPointF(14, 18), QPointF(19, 26)}));
        break;
    case Mark::text:
    case Mark::settings:
        painter.setBrush(QColor(0x90, 0x90, 0x90));
        // Draws four lines, at y = 12, 16, 20 and 24. The settings mark is the same page with a
        // dot on top.
        for (int y = 12; y <= 26; y += 4) painter.drawRect(9, y, 14, 1);
        if (mark == Mark::settings) {
            painter.setBrush(QColor(0x60, 0x60, 0xC0));
            painter.drawEllipse(QPointF(20, 24), 4, 4);
        }
        break;
    case Mark::archive:
        painter.setBrush(QColor(0xC8, 0x9B, 0x3C));
        painter.drawRect(14, 3, 4, 26);
        break;
    case Mark::web:
        painter.setBrush(QColor(0x3A, 0x7B, 0xD5));
        painter.drawEllipse(QPointF(16, 19), 7, 7);
        break;
    case Mark::movie:
        painter.setBrush(QColor(0x30, 0x30, 0x30));
        painter.drawRect(9, 12, 14, 14);
        painter.setBrush(Qt::white);
        for (int y = 13; y <= 23; y += 4) painter.drawRect(10, y, 2, 2);
        break;
    case Mark::program:
        painter.setBrush(QColor(0x2F, 0x5F, 0xB0));
        painter.drawRect(9, 12, 14, 4);
        painter.setBrush(QColor(0xD8, 0xE4, 0xF4));
        painter.drawRect(9, 16, 14, 10);
        break;
    case Mark::letter:
        painter.setPen(QColor(0xC0, 0x30, 0x30));
        painter.drawText(QRect(6, 10, 20, 18), Qt::AlignCenter, QStringLiteral("e"));
        break;
    case Mark::plain: break;
    }
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

// The drawn page is made on each call, even when the theme has the icon, because it is passed as
// an argument. It is called from fill_image_list, once per window, and not for each row.
QIcon themed(const char* name, Mark mark) { return QIcon::fromTheme(QString::fromLatin1(name), drawn_page(mark)); }

bool is_special(const QString& display) {
    return display == computer || display == documents || display == desktop || display == recent ||
           display == neighbourhood;
}

}  // namespace

// Moves files of one extension together, groups in order of first appearance. From a.txt, b.bmp,
// c.txt, d.bmp the first pass takes "txt": hole becomes 1 at b.bmp, c.txt is swapped into it, and
// the next pass starts at 2 with "bmp". The swap can change the order of files in later groups.
QStringList group_by_extension(QStringList a) {
    const auto same = [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; };
    qsizetype i = 0;
    while (i < a.size()) {
        const QString extension = extension_of(a[i]);
        // The first place after the group that holds another extension. While it is set, the
        // entries from hole up to j are all of other extensions, so a match found at j can be
        // swapped to hole and hole moved on by one.
        qsizetype hole = -1;
        for (qsizetype j = i + 1; j < a.size(); ++j) {
            const bool match = same(extension_of(a[j]), extension);
            if (match && hole >= 0) {
                a.swapItemsAt(hole, j);
                ++hole;
            } else if (!match && hole < 0) {
                hole = j;
            }
        }
        // No other extension is left behind the group, so the list is done.
        if (hole < 0) break;
        i = hole;
    }
    return a;
}

// Filter entry 0 lets each name through, and folders pass under every filter so that one can still
// move about. Otherwise the last three characters are looked for in the filter's shown text:
// "scan.PNG" passes when the text contains "*.png".
bool chooser_name_listed(const QString& name, bool folder, int filter_index, const QString& filter_text) {
    if (filter_index == 0 || folder) return true;
    return filter_text.contains(name.right(3), Qt::CaseInsensitive);
}

// Gives the chain of folders from below root down to path: "/" and "/home/a" give "/home" and
// "/home/a". The result is empty when path is root itself or lies outside it.
QStringList folders_below(const QString& root, const QString& path) {
    // The closing slash keeps a sibling out: with root "/mnt" the path "/mnt2/x" does not start
    // with "/mnt/".
    const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (path != root && !path.startsWith(base)) return {};
    // Split on "/": a name is never taken for a pattern, nor found again inside another name.
    QStringList folders;
    QString current = root;
    for (const QString& part : path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current = join_path(current, part);
        folders.push_back(current);
    }
    return folders;
}

FileChooserWindow::FileChooserWindow(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FileChooserWindow>()) {
    ui_->setupUi(this);
    // Has to come before the first listing, since add_row takes its icons from this list.
    fill_image_list();
    ui_->编辑框1->hide();
    ui_->目录列表框->hide();
    ui_->目录列表框->installEventFilter(this);
    // Enter in the folder line lists what it names; in the name box it is "确定".
    ui_->目录显示框->installEventFilter(this);
    ui_->按钮1->setDefault(true);

    QStyle* look = style();
    ui_->图形按钮7->setIcon(look->standardIcon(QStyle::SP_FileDialogToParent));
    ui_->图形按钮8->setIcon(look->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui_->图形按钮3->setIcon(look->standardIcon(QStyle::SP_ComputerIcon));
    ui_->图形按钮4->setIcon(look->standardIcon(QStyle::SP_DirHomeIcon));
    ui_->图形按钮6->setIcon(look->standardIcon(QStyle::SP_DesktopIcon));
    ui_->图形按钮5->setIcon(look->standardIcon(QStyle::SP_DriveNetIcon));
    ui_->图形按钮2->setIcon(look->standardIcon(QStyle::SP_FileDialogContentsView));
    for (QToolButton* button : {ui_->图形按钮3, ui_->图形按钮4, ui_->图形按钮6, ui_->图形按钮5, ui_->图形按钮2}) {
        button->setIconSize(QSize(32, 32));
    }

    auto* menu = new QMenu(QStringLiteral("文件"), this);
    menu->setObjectName(QStringLiteral("文件"));
    connect(menu->addAction(QStringLiteral("打开")), &QAction::triggered, this, &FileChooserWindow::open_current_file);
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            &FileChooserWindow::delete_current_file);
    connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            &FileChooserWindow::rename_current_file);
    connect(ui_->文件列表框, &QWidget::customContextMenuRequested, this,
            [menu](const QPoint&) { menu->popup(QCursor::pos()); });

    connect(ui_->图形按钮1, &QToolButton::clicked, this, &FileChooserWindow::toggle_tree);
    // A click and the keyboard's activation both choose an item; tree_item_chosen can run twice
    // for one choice and then only lists again.
    connect(ui_->目录列表框, &QTreeWidget::itemClicked, this, &FileChooserWindow::tree_item_chosen);
    connect(ui_->目录列表框, &QTreeWidget::itemActivated, this, &FileChooserWindow::tree_item_chosen);
    connect(ui_->图形按钮3, &QToolButton::clicked, this, [this] { filechooser_fill_tree(true); });
    connect(ui_->图形按钮4, &QToolButton::clicked, this, [this] { show_special_folder(documents); });
    connect(ui_->图形按钮6, &QToolButton::clicked, this, [this] { show_special_folder(desktop); });
    connect(ui_->图形按钮5, &QToolButton::clicked, this, [this] { show_special_folder(neighbourhood); });
    connect(ui_->图形按钮2, &QToolButton::clicked, this, [this] { show_special_folder(recent); });
    connect(ui_->图形按钮7, &QToolButton::clicked, this, &FileChooserWindow::go_up);
    connect(ui_->图形按钮8, &QToolButton::clicked, this, &FileChooserWindow::make_new_folder);
    // Both signals are needed: the current row decides which file is shown, and the number of
    // selected rows decides whether the picture is changed.
    connect(ui_->文件列表框, &QTreeWidget::currentItemChanged, this, &FileChooserWindow::show_preview);
    connect(ui_->文件列表框, &QTreeWidget::itemSelectionChanged, this, &FileChooserWindow::show_preview);
    connect(ui_->文件列表框, &QTreeWidget::itemDoubleClicked, this, &FileChooserWindow::row_double_clicked);
    // itemChanged comes for each change of a row's text, data or flags, not only for a finished
    // edit. That is why renamed checks the row and why code that changes rows blocks the list's
    // signals.
    connect(ui_->文件列表框, &QTreeWidget::itemChanged, this, &FileChooserWindow::renamed);
    // The row's editor closes after its text was committed, or without (Esc): either way the
    // renaming is over, and no later change of a row is one.
    connect(ui_->文件列表框->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { end_renaming(); });
    connect(ui_->按钮1, &QPushButton::clicked, this, &FileChooserWindow::file_chooser_ok);
    connect(ui_->按钮3, &QPushButton::clicked, this, &QDialog::reject);

    // Created: the state of this opening.
    chooser.chooser_result.clear();
    // An index outside the box's entries is ignored and the box keeps its own choice. The index is
    // set before the signal is connected, so it causes no listing of its own.
    if (chooser.chooser_filter_index >= 0 && chooser.chooser_filter_index < ui_->扩展名框->count()) {
        ui_->扩展名框->setCurrentIndex(chooser.chooser_filter_index);
    }
    ui_->扩展名框->setEnabled(!chooser.chooser_lock_filter);
    connect(ui_->扩展名框, &QComboBox::currentIndexChanged, this, [this] {
        // The volumes view has no folder behind it: list_display would resolve it to nothing and
        // leave the list empty, so it is filled anew instead.
        if (ui_->目录显示框->text() == computer) {
            filechooser_fill_tree(true);
        } else {
            list_display();
        }
    });
    // Comes last, when the icons, the filter and the connections are in place, and does the first
    // listing.
    filechooser_fill_tree(false);
}

FileChooserWindow::~FileChooserWindow() {
    // eventFilter reads ui_, so both filters are taken off while it still exists; focus changes
    // during the teardown then no longer reach it.
    ui_->目录列表框->removeEventFilter(this);
    ui_->目录显示框->removeEventFilter(this);
}

// An empty result means that the view stands for no single folder. Deleting, renaming and making
// folders rely on this to do nothing in the volumes and recent views.
QString FileChooserWindow::chooser_resolve_folder() const {
    const QString display = ui_->目录显示框->text();
    if (display == documents) return platform::documents_folder();
    if (display == desktop) return platform::desktop_folder();
    if (display == neighbourhood) return platform::public_share_folder();
    if (display == computer || display == recent) return {};
    return display;
}

// The positions are the numbers in icon_table and the image constants, so an entry can't be moved
// alone. Positions 3, 4 and 15 stay empty icons. file_icon_index appends further images behind
// these.
void FileChooserWindow::fill_image_list() {
    images_.assign(stored_image_count, QIcon());
    images_[0] = themed("package-x-generic", Mark::archive);
    images_[1] = themed("text-x-generic", Mark::text);
    images_[2] = themed("text-html", Mark::web);
    images_[5] = icons().icon(QFileIconProvider::Folder);
    images_[6] = themed("image-x-generic", Mark::picture);
    images_[7] = themed("image-bmp", Mark::picture);
    images_[8] = themed("image-jpeg", Mark::picture);
    images_[9] = themed("application-x-executable", Mark::program);
    images_[10] = drawn_page(Mark::plain);
    images_[11] = themed("video-x-generic", Mark::movie);
    images_[12] = icons().icon(QFileIconProvider::Drive);
    images_[13] = icons().icon(QFileIconProvider::Drive);
    images_[14] = themed("text-x-generic", Mark::settings);
    images_[16] = themed("application-x-executable", Mark::letter);
    images_[17] = themed("video-x-generic", Mark::movie);
}

QIcon FileChooserWindow::chooser_image(int index) const {
    return index >= 0 && index < int(images_.size()) ? images_[std::size_t(index)] : QIcon();
}

// Tries the extension table first, then the theme's icon for the file type, then a general image.
// For "notes.TXT" the key is ";TXT ", found without regard to case, and the text up to the next
// semicolon is "1", so the text image is used.
int FileChooserWindow::file_icon_index(const QString& path) {
    if (is_folder(path)) return folder_image;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    if (dot >= 0) {
        const QString key = QLatin1Char(';') + extension + QLatin1Char(' ');
        const qsizetype found = icon_table.indexOf(key, 0, Qt::CaseInsensitive);
        if (found >= 0) {
            // Every entry ends in a semicolon, the last one too, so the end of the number is found
            // for each entry.
            const qsizetype from = found + key.size();
            return icon_table.mid(from, icon_table.indexOf(QLatin1Char(';'), from) - from).toInt();
        }
    }
    // The file's own icon: its type's, from the desktop's icon theme; one image per type. The
    // type by the name only: a long listing reads no file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The type's own icon is preferred to its general one. A name seen before gives the index
    // stored in own_images_; images_ only grows while files are listed, so such an index stays
    // valid.
    for (const QString& icon_name : {type.iconName(), type.genericIconName()}) {
        if (icon_name.isEmpty() || !QIcon::hasThemeIcon(icon_name)) continue;
        const auto known = own_images_.find(icon_name);
        if (known != own_images_.end()) return known->second;
        images_.push_back(QIcon::fromTheme(icon_name));
        const int index = int(images_.size()) - 1;
        own_images_.emplace(icon_name, index);
        return index;
    }
    const bool program = extension.compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0 ||
                         QFileInfo(path).isExecutable();
    return program ? program_image : other_file_image;
}

QTreeWidgetItem* FileChooserWindow::add_row(const QString& name, const QString& path, bool folder, int image) {
    // A negative image asks for the choice to be made here. The icon is that of a link's target,
    // while path_role keeps the link's own path; readers that want the target call target_of.
    if (image < 0) image = folder ? folder_image : file_icon_index(target_of(path));
    // Filling a row is no renaming.
    QSignalBlocker still(ui_->文件列表框);
    auto* row = new QTreeWidgetItem(ui_->文件列表框, QStringList{name});
    row->setData(0, path_role, path);
    row->setData(0, folder_role, folder);
    row->setIcon(0, chooser_image(image));
    return row;
}

void FileChooserWindow::chooser_list_folder(const QString& folder) {
    // The old name and rows go first, so an empty folder argument, as from a view without a
    // folder, leaves an empty list.
    ui_->文件名框->clear();
    clear_rows();
    if (folder.isEmpty()) return;
    const int filter = ui_->扩展名框->currentIndex();
    const QString filter_text = ui_->扩展名框->currentText();
    // Listed in name order, as the folders' own order is no order at all here.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
    QStringList folders;
    QStringList files;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.'))) continue;
        const bool folder_entry = entry.isDir();
        if (!chooser_name_listed(name, folder_entry, filter, filter_text)) continue;
        (folder_entry ? folders : files).push_back(name);
    }
    // Folders first, from the last enumerated to the first.
    std::reverse(folders.begin(), folders.end());
    for (const QString& name : folders) add_row(name, join_path(folder, name), true);
    // Sorting first gives group_by_extension a fixed start: a.txt, b.bmp, c.txt becomes a.txt,
    // c.txt, b.bmp. The comparison is by character code, so "B.txt" comes before "a.txt".
    std::sort(files.begin(), files.end());
    for (const QString& name : group_by_extension(files)) add_row(name, join_path(folder, name), false);
}

// Clearing deletes the rows, so the pointer to the row being renamed must be dropped first.
// Otherwise it would dangle and might even equal the address of a new row.
void FileChooserWindow::clear_rows() {
    renaming_row_ = nullptr;
    ui_->文件列表框->clear();
}

// Fills the list for whatever the folder line says now, so callers set the text first. The recent
// view is built here because its files lie in different folders and each row needs its own path.
void FileChooserWindow::list_display() {
    const QString display = ui_->目录显示框->text();
    if (display != recent) {
        chooser_list_folder(chooser_resolve_folder());
        return;
    }
    ui_->文件名框->clear();
    clear_rows();
    const int filter = ui_->扩展名框->currentIndex();
    const QString filter_text = ui_->扩展名框->currentText();
    for (const QString& path : platform::recently_used_files()) {
        const QString name = QFileInfo(path).fileName();
        const bool folder = is_folder(path);
        if (chooser_name_listed(name, folder, filter, filter_text)) add_row(name, path, folder);
    }
}

// Rebuilds the tree's top level. With show_computer the volumes also fill the list and the folder
// line takes the fixed name; without it the window opens at a real folder and the tree is unfolded
// down to it.
void FileChooserWindow::filechooser_fill_tree(bool show_computer) {
    QTreeWidget* tree = ui_->目录列表框;
    tree->clear();
    clear_rows();
    for (const QString& root : platform::mounted_volumes()) {
        auto* item = new QTreeWidgetItem(tree, QStringList{root});
        item->setData(0, path_role, root);
        item->setIcon(0, icons().icon(QFileIconProvider::Drive));
        if (show_computer) add_row(root, root, true, drive_image);
    }
    // Gets no path_role, so expand_tree_to_folder passes it over and tree_item_chosen falls back
    // on its text; the network item is the same.
    auto* desktop_item = new QTreeWidgetItem(tree, QStringList{desktop});
    desktop_item->setIcon(0, icons().icon(QFileIconProvider::Desktop));
    auto* network_item = new QTreeWidgetItem(tree, QStringList{neighbourhood});
    network_item->setIcon(0, icons().icon(QFileIconProvider::Network));

    if (show_computer) {
        ui_->目录显示框->setText(computer);
        return;
    }
    QString folder = chooser.chooser_last_folder;
    // The folder of the last choice may be gone by now or never have been set; the process's
    // current folder takes its place.
    if (folder.isEmpty() || !is_folder(folder)) folder = QDir::currentPath();
    ui_->目录显示框->setText(folder);
    chooser_list_folder(folder);
    expand_tree_to_folder();
}

// Marks the shown folder in the tree by adding one item per level below its volume. The fixed
// names don't start with a slash and leave the tree as it is.
void FileChooserWindow::expand_tree_to_folder() {
    const QString display = ui_->目录显示框->text();
    if (!display.startsWith(QLatin1Char('/'))) return;
    // The volume that holds the folder: the one with the longest root above it.
    QTreeWidget* tree = ui_->目录列表框;
    QTreeWidgetItem* current = nullptr;
    QStringList below;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QString root = item->data(0, path_role).toString();
        if (root.isEmpty()) continue;
        const bool holds = display == root || !folders_below(root, display).isEmpty();
        if (!holds) continue;
        // With volumes "/" and "/home" both hold "/home/a/b"; the longer root wins, and below
        // becomes "/home/a" and "/home/a/b".
        if (!current || root.size() > current->data(0, path_role).toString().size()) {
            current = item;
            below = folders_below(root, display);
        }
    }
    if (!current) return;
    tree->setCurrentItem(current);
    for (const QString& folder : below) {
        auto* child = new QTreeWidgetItem(current, QStringList{QFileInfo(folder).fileName()});
        child->setData(0, path_role, folder);
        child->setIcon(0, icons().icon(QFileIconProvider::Folder));
        current->setExpanded(true);
        current = child;
        tree->setCurrentItem(current);
    }
}

void FileChooserWindow::toggle_tree() {
    QTreeWidget* tree = ui_->目录列表框;
    if (tree->isHidden()) {
        tree->resize(tree->width(), tree_open_height);
        // The opened tree is drawn over its neighbours, so it has to be on top of them.
        tree->raise();
        tree->show();
        // eventFilter hides the tree when it loses the focus, so it must have the focus first;
        // without this a click elsewhere would leave it open.
        tree->setFocus();
    } else {
        tree->hide();
    }
}

void FileChooserWindow::tree_item_chosen(QTreeWidgetItem* item) {
    if (!item) return;
    const QString path = item->data(0, path_role).toString();
    // Items without a path put their fixed name into the line, which list_display then resolves.
    ui_->目录显示框->setText(path.isEmpty() ? item->text(0) : path);
    ui_->目录列表框->hide();
    list_display();
}

void FileChooserWindow::show_special_folder(const QString& name) {
    ui_->目录显示框->setText(name);
    list_display();
}

void FileChooserWindow::go_up() {
    const QString display = ui_->目录显示框->text();
    if (is_special(display) || display == QStringLiteral("/") || !display.startsWith(QLatin1Char('/'))) return;
    const qsizetype slash = display.lastIndexOf(QLatin1Char('/'));
    // "/home/a" has its last slash at 5 and becomes "/home"; "/home" has it at 0 and becomes "/"
    // instead of an empty line.
    ui_->目录显示框->setText(slash > 0 ? display.left(slash) : QStringLiteral("/"));
    list_display();
}

void FileChooserWindow::make_new_folder() {
    const QString base = chooser_resolve_folder();
    if (base.isEmpty() || !is_folder(base)) return;
    const QString name = platform::make_numbered_folder(base, new_folder_name);
    // The name comes back from the call because it may carry a number. An empty one means that no
    // folder was made and adds no row. The new row goes to the end of the list, which is not
    // sorted again.
    if (!name.isEmpty()) add_row(name, join_path(base, name), true);
}

void FileChooserWindow::open_current_file() {
    if (QTreeWidgetItem* row = ui_->文件列表框->currentItem()) {
        platform::open_with_desktop(row->data(0, path_role).toString());
    }
}

void FileChooserWindow::delete_current_file() {
    QTreeWidgetItem* row = ui_->文件列表框->currentItem();
    // The recently used files and the volumes are shown, not owned, here.
    if (!row || chooser_resolve_folder().isEmpty()) return;
    const QString path = row->data(0, path_role).toString();
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone counts as missing; the second test
    // still lets it be deleted.
    if (!info.exists() && !info.isSymLink()) return;
    // Only a real folder is asked about. A link to a folder is handled like a file, without a
    // question.
    if (info.isDir() && !info.isSymLink()) {
        const QString question = QString::fromUtf8(texts::chooser_delete_folder).arg(row->text(0));
        if (platform::message_box(question, platform::mb_yes_no | platform::mb_icon_question, QString(), this) !=
            platform::answer_yes) {
            return;
        }
    }
    // The row goes only when the deletion succeeded, so the list keeps showing what is still
    // there. Deleting the item takes it out of the list.
    if (platform::delete_path(path)) delete row;
}

void FileChooserWindow::rename_current_file() {
    QTreeWidgetItem* row = ui_->文件列表框->currentItem();
    if (!row || chooser_resolve_folder().isEmpty()) return;
    // By the time renamed runs, the row already holds the new text, so the old name is kept here
    // for the file operation and for going back.
    chooser.chooser_old_name = row->text(0);
    {
        // Changing the flags sends itemChanged like an edit does, so the signals are held back for
        // this step.
        QSignalBlocker still(ui_->文件列表框);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    // Set after the flag change and before the editor opens, so that the next change of this row
    // counts as the renaming.
    renaming_row_ = row;
    ui_->文件列表框->editItem(row, 0);
}

void FileChooserWindow::end_renaming() {
    // Taking the pointer out first makes a second call harmless. After a committed edit this runs
    // twice, from renamed and again when the editor closes.
    QTreeWidgetItem* row = std::exchange(renaming_row_, nullptr);
    // The row may have left the list while its editor was open; then there are no flags to reset.
    if (!row || ui_->文件列表框->indexOfTopLevelItem(row) < 0) return;
    QSignalBlocker still(ui_->文件列表框);
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
}

void FileChooserWindow::renamed(QTreeWidgetItem* row) {
    // Only the row whose renaming began, and only once.
    if (!row || row != renaming_row_) return;
    end_renaming();
    // Held to the end of the method, because putting the old name back would send itemChanged
    // again.
    QSignalBlocker still(ui_->文件列表框);
    const QString folder = chooser_resolve_folder();
    const QString new_name = row->text(0);
    if (new_name == chooser.chooser_old_name) return;
    if (!platform::rename_entry(folder, chooser.chooser_old_name, new_name)) {
        row->setText(0, chooser.chooser_old_name);
        return;
    }
    // Without the new path, opening or deleting this row would still go to the old name.
    row->setData(0, path_role, join_path(folder, new_name));
}

// Keeps the name box and the picture in step with the current row. Volumes and folders clear both,
// so an "OK" pressed on them returns no path.
void FileChooserWindow::show_preview() {
    QTreeWidget* list = ui_->文件列表框;
    QTreeWidgetItem* row = list->currentItem();
    if (!row || ui_->目录显示框->text() == computer) {
        ui_->文件名框->clear();
        ui_->图片框1->clear();
        return;
    }
    const QString path = target_of(row->data(0, path_role).toString());
    const QString name = row->text(0);
    if (is_folder(path)) {
        ui_->文件名框->clear();
        ui_->图片框1->clear();
        return;
    }
    // With several rows selected the picture stays as it was and only the name box follows the
    // current row.
    if (list->selectedItems().size() < 2) {
        // The list ends each type with a space: "cat.png" gives "png ", which is found in it, and
        // the space makes the three characters stand at the end of an entry.
        if (preview_types.contains(name.right(3) + QLatin1Char(' '), Qt::CaseInsensitive)) {
            QPixmap picture(path);
            const QSize room = ui_->图片框1->size();
            // Pictures are only made smaller, never larger: 800 x 600 in a room of 400 x 400
            // becomes 400 x 300. A file that can't be read gives a null pixmap, is not scaled and
            // leaves the box blank.
            if (!picture.isNull() && (picture.width() > room.width() || picture.height() > room.height())) {
                picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            ui_->图片框1->setPixmap(picture);
        } else {
            ui_->图片框1->clear();
        }
    }
    ui_->文件名框->setText(name);
}

void FileChooserWindow::row_double_clicked(QTreeWidgetItem* row) {
    if (!row) return;
    const QString display = ui_->目录显示框->text();
    const QString path = target_of(row->data(0, path_role).toString());
    if (!is_special(display)) {
        // The tree follows into the folder.
        QTreeWidgetItem* parent = ui_->目录列表框->currentItem();
        // Only when the tree's current item is the folder shown does the entered folder belong
        // below it. This has to happen before the folder line changes.
        if (parent && parent->data(0, path_role).toString() == display && is_folder(path)) {
            bool known = false;
            // A folder entered before already has its item; looking for its name keeps it from
            // being added twice.
            for (int i = 0; i < parent->childCount(); ++i) known = known || parent->child(i)->text(0) == row->text(0);
            if (!known) {
                auto* child = new QTreeWidgetItem(parent, QStringList{row->text(0)});
                child->setData(0, path_role, path);
                child->setIcon(0, icons().icon(QFileIconProvider::Folder));
            }
            parent->setExpanded(true);
        }
    }
    if (is_folder(path) || display == computer) {
        ui_->目录显示框->setText(path);
        // Listing deletes the rows, the clicked one included, so row must not be used after this;
        // path was copied before.
        list_display();
        return;
    }
    file_chooser_ok();
}

// Tells file_chooser_ok who decides. True means that the typed text was dealt with here, by
// entering a folder, accepting a file or leaving the window open; false means that the text is a
// selected row's name and the selection is the answer.
bool FileChooserWindow::choose_typed_name(const QString& typed) {
    QTreeWidget* list = ui_->文件列表框;
    for (QTreeWidgetItem* item : list->selectedItems()) {
        if (item->text(0) == typed) return false;  // the name of a chosen row: the rows count
    }
    const QString folder = chooser_resolve_folder();
    QString path = QDir::fromNativeSeparators(typed);
    if (!QDir::isAbsolutePath(path)) {
        if (folder.isEmpty()) return true;  // no folder to find it in
        path = join_path(folder, path);
    }
    // Removes "." and ".." steps: "../b.txt" typed in "/home/a" becomes "/home/b.txt".
    path = QDir::cleanPath(path);
    if (is_folder(path)) {
        ui_->目录显示框->setText(path);
        list_display();
        return true;
    }
    // A name that is no file: nothing to return, the window stays for another.
    if (!QFileInfo(path).isFile()) return true;
    // The result is the link's target, while the folder remembered for next time is the one that
    // holds the link.
    chooser.chooser_paths = QStringList{target_of(path)};
    chooser.chooser_last_folder = QFileInfo(path).absolutePath();
    chooser.chooser_result = chooser.chooser_paths.front();
    accept();
    return true;
}

// Enter in the folder line takes the fixed names as well as absolute paths. The volumes view goes
// through filechooser_fill_tree because list_display can't fill it.
void FileChooserWindow::list_typed_folder() {
    const QString typed = ui_->目录显示框->text().trimmed();
    if (is_special(typed)) {
        if (typed == computer) {
            filechooser_fill_tree(true);
        } else {
            show_special_folder(typed);
        }
        return;
    }
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(typed));
    // Not a folder: the line keeps what was typed, the list what it showed.
    if (!QDir::isAbsolutePath(path) || !is_folder(path)) return;
    ui_->目录显示框->setText(path);
    list_display();
    expand_tree_to_folder();
}

void FileChooserWindow::file_chooser_ok() {
    QString result;
    const QString typed = ui_->文件名框->text();
    // A true result must end this here: the window is then already accepted or has to stay open.
    if (!typed.isEmpty() && choose_typed_name(typed)) return;
    if (!typed.isEmpty()) {
        chooser.chooser_paths.clear();
        QTreeWidget* list = ui_->文件列表框;
        std::vector<QTreeWidgetItem*> rows;
        for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(item);
        // selectedItems gives no promise of list order, so the rows are sorted by position to make
        // the order of the paths the one on the screen.
        std::sort(rows.begin(), rows.end(), [list](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return list->indexOfTopLevelItem(a) < list->indexOfTopLevelItem(b);
        });
        for (QTreeWidgetItem* row : rows) {
            const QString path = target_of(row->data(0, path_role).toString());
            chooser.chooser_paths.push_back(path);
        }
        if (!chooser.chooser_paths.isEmpty()) {
            const QString folder = chooser_resolve_folder();
            // In the recent view there is no current folder, so the folder of the first chosen
            // file is remembered.
            chooser.chooser_last_folder =
                folder.isEmpty() ? QFileInfo(chooser.chooser_paths.front()).absolutePath() : folder;
        }
        // Two rows give "/a/x.png;/a/y.png". With an empty name box this is skipped and the window
        // closes with an empty result.
        result = chooser.chooser_paths.join(QLatin1Char(';'));
    }
    chooser.chooser_result = result;
    accept();
}

void FileChooserWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    // Places the controls by hand from the window's size. At 900 x 500 the picture gets 340 x 476,
    // the list a height of 395, and the two lower lines start at 442 and 472. The lower bound of 0
    // keeps a small window from giving negative sizes.
    ui_->图片框1->resize(std::max(0, width - 560), std::max(0, height - 24));
    ui_->文件列表框->resize(ui_->文件列表框->width(), std::max(0, height - 105));
    const int name_top = height - 58;
    for (QWidget* control : {static_cast<QWidget*>(ui_->文件名框), static_cast<QWidget*>(ui_->按钮1),
                             static_cast<QWidget*>(ui_->标签1)}) {
        control->move(control->x(), name_top);
    }
    for (QWidget* control : {static_cast<QWidget*>(ui_->扩展名框), static_cast<QWidget*>(ui_->标签2),
                             static_cast<QWidget*>(ui_->按钮3)}) {
        control->move(control->x(), name_top + 30);
    }
}

bool FileChooserWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event is not held back, so the tree still handles its own loss of focus.
    if (watched == ui_->目录列表框 && event->type() == QEvent::FocusOut) ui_->目录列表框->hide();
    if (watched == ui_->目录显示框 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            list_typed_folder();
            return true;  // not the dialog's default button
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The filter fields are set before the window is made because its constructor reads them. Clearing
// the paths here makes a cancelled window return an empty list as well as an empty result; paths
// may be null when the caller wants only the joined text.
QString open_file_chooser(int filter_index, int lock_filter, QStringList* paths) {
    chooser.chooser_filter_index = filter_index;
    chooser.chooser_lock_filter = lock_filter != 0;
    chooser.chooser_paths.clear();
    {
        FileChooserWindow window;
        window.exec();
    }
    if (paths) *paths = chooser.chooser_paths;
    return chooser.chooser_result;
}

}  // namespace app
