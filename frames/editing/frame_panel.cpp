#include "frames/editing/frame_panel.h"

#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/work_boards.h"
#include "frames/editing/frame_delay_editing.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/board/drawing_board.h"
#include "platform/text/number.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window_placement.h"
#include "ui_frame_panel.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace frames {

namespace {

constexpr int column_number = 0;
constexpr int column_delay = 1;
constexpr int column_group = 2;
constexpr int column_widths[] = {38, 50, 50};

// The panel keeps this width whatever the user drags it to.
constexpr int panel_width = 179;
// Room under the list for the delay controls and the status bar.
constexpr int list_bottom_margin = 115;
constexpr int delay_box_bottom_margin = 106;
constexpr int status_bar_height = 20;
constexpr int status_panel_width = 160;

const char* const design_delay_text = "300";

QPointer<FramePanel> the_panel;

void set_status_text(const QString& text) {
    if (the_panel) the_panel->ui()->状态条1->set_panel_text(0, text);
}

}  // namespace

namespace {
FramePanelState panel_state;
}  // namespace

const FramePanelState& frame_panel_state() { return panel_state; }

void set_current_frame(int n) { panel_state.current_frame = n; }

FramePanel::FramePanel(QWidget* parent)
    : QWidget(parent, platform::panel_window_flags), ui_(std::make_unique<Ui::FramePanel>()) {
    ui_->setupUi(this);
    // Only its height follows the user; maximised, its delay box would leave the screen. Its
    // width is a hint to the window manager too, so that the manager never fights it.
    setFixedWidth(panel_width);
    platform::refuse_window_states(*this, Qt::WindowMaximized);

    QTreeWidget* list = ui_->帧列表框;
    for (int column = 0; column < static_cast<int>(std::size(column_widths)); ++column) {
        list->header()->resizeSection(column, column_widths[column]);
    }
    list->header()->setStretchLastSection(false);

    ui_->状态条1->set_panels(1, status_panel_width);

    menu_ = new QMenu(QStringLiteral("帧操作"), this);
    menu_->setObjectName(QStringLiteral("帧操作"));
    menu_->addAction(ui_->帧操作_删除帧);
    menu_->addAction(ui_->帧操作_全部删除);
    menu_->addAction(ui_->帧操作_插入空帧);
    menu_->addAction(ui_->帧操作_添加空帧);
    menu_->addAction(ui_->帧操作_插入画板内容);
    menu_->addAction(ui_->帧操作_添加画板内容);
    menu_->addAction(ui_->帧操作_插入图片);
    menu_->addAction(ui_->帧操作_添加图片);
    menu_->addSeparator();
    menu_->addAction(ui_->帧操作_上移一帧);
    menu_->addAction(ui_->帧操作_下移一帧);
    menu_->addSeparator();
    menu_->addAction(ui_->帧操作_选中帧添加到列表后);
    menu_->addAction(ui_->帧操作_选中帧颠倒帧序);
    menu_->addAction(ui_->帧操作_清除连续相同帧);
    menu_->addAction(ui_->帧操作_保存当前帧);
    menu_->addAction(ui_->帧操作_保存所有帧);

    connect(list, &QWidget::customContextMenuRequested, this,
            [this] { menu_->popup(QCursor::pos()); });
    connect(list, &QTreeWidget::currentItemChanged, this, [] { show_current_frame(); });
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect_delay_editing(*this);
    frames_listener_ = listen_to_frames_changed([] { refresh_frame_list(); });
}

FramePanel::~FramePanel() {
    stop_listening_to_frames_changed(frames_listener_);
    // The list outlives this object's members while the widget tree is torn down.
    ui_->帧列表框->removeEventFilter(this);
    ui_->帧列表框->viewport()->removeEventFilter(this);
    disconnect(ui_->帧列表框, nullptr, this, nullptr);
}

void FramePanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    emit hidden_by_close();
}

void FramePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int client_height = height();
    QTreeWidget* list = ui_->帧列表框;
    list->resize(list->width(), std::max(0, client_height - list_bottom_margin));
    ui_->外形框1->move(ui_->外形框1->x(), client_height - delay_box_bottom_margin);
    ui_->状态条1->setGeometry(0, client_height - status_bar_height, width(), status_bar_height);
    if (width() != panel_width) resize(panel_width, client_height);
}

bool FramePanel::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = ui_->帧列表框;
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press on another row changes the current row, which shows that frame by itself;
        // one on the current row changes nothing there.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* item = list->itemAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && item && item == list->currentItem()) show_current_frame();
    }
    if (watched == list && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its presses, each a row change already; its last release counts.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !key->isAutoRepeat()) {
            show_current_frame();
        }
    }
    return QWidget::eventFilter(watched, event);
}

FramePanel* frame_panel(QWidget* parent) {
    if (!the_panel) the_panel = new FramePanel(parent);
    return the_panel;
}

void destroy_frame_panel() {
    delete the_panel.data();
}

QString delay_box_text() {
    if (!the_panel) return QString::fromLatin1(design_delay_text);
    return the_panel->ui()->延迟框->text();
}

int delay_box_delay() { return platform::text_to_int(delay_box_text()); }

void refresh_frame_list() {
    if (!the_panel) return;
    const int count = frame_table.count();
    QTreeWidget* list = the_panel->ui()->帧列表框;
    list->setUpdatesEnabled(false);
    for (int i = 1; i <= count; ++i) {
        const FrameRecord& record = frame_table.at(i);
        QTreeWidgetItem* row = nullptr;
        if (list->topLevelItemCount() < i) {
            row = new QTreeWidgetItem(list);
        } else {
            row = list->topLevelItem(i - 1);
        }
        row->setText(column_number, QString::number(i));
        row->setText(column_delay, QString::number(record.delay_ms));
        row->setText(column_group, QString::number(record.duplicate_group));
    }
    while (list->topLevelItemCount() > count) {
        delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    }
    list->setUpdatesEnabled(true);
    set_status_text(QStringLiteral("帧数：") + QString::number(count));
}

int frame_list_row_count() { return the_panel ? the_panel->ui()->帧列表框->topLevelItemCount() : 0; }

QString frame_list_delay_text(int row) {
    if (!the_panel) return {};
    const QTreeWidgetItem* item = the_panel->ui()->帧列表框->topLevelItem(row);
    return item ? item->text(column_delay) : QString();
}

void set_frame_list_delay_text(int row, const QString& text) {
    if (!the_panel) return;
    if (QTreeWidgetItem* item = the_panel->ui()->帧列表框->topLevelItem(row)) item->setText(column_delay, text);
}

void show_current_frame() {
    if (!the_panel) return;
    const int row = frame_list_current_row();
    // The list can still show rows of frames that a recording has just discarded.
    if (row < 0 || row >= frame_table.count()) return;
    the_panel->ui()->延迟框->setText(frame_list_delay_text(row));
    panel_state.current_frame = row + 1;
    show_frame_as_backdrop(panel_state.current_frame);
    set_status_text(QStringLiteral("当前帧：") + QString::number(panel_state.current_frame));
    board::redraw_board(0);
}

void show_frame_as_backdrop(int n) {
    if (n < 1 || n > frame_table.count()) return;
    board::ShapeRecord backdrop;
    backdrop.kind = board::ShapeKind::picture;
    backdrop.points.front() = board::Point(0, board::FRAME_BACKDROP_MARK);
    // The fast decoder of the board's picture loader: stepping through a long recording has to
    // keep up with the keyboard.
    backdrop.picture = platform::load_picture(read_frame_picture(n));
    if (backdrop.picture) {
        backdrop.bounds = board::Rect{0, 0, backdrop.picture->width(), backdrop.picture->height()};
    }
    board::set_frame_backdrop(backdrop);
}

void frame_load_into_board(int n) {
    if (n < 1 || n > frame_table.count()) return;
    platform::DrawingBoard* canvas = board::work_boards().board_canvas.data();
    platform::DrawingBoard* main = board::main_board();
    if (!canvas || !main) return;
    canvas->set_background_picture(read_frame_picture(n));
    // The background picture shows once the board is cleared.
    canvas->clear();
    canvas->copy_to(*main);
    canvas->set_background_picture(QByteArray());
}

int frame_list_current_row() {
    if (!the_panel) return -1;
    QTreeWidget* list = the_panel->ui()->帧列表框;
    QTreeWidgetItem* item = list->currentItem();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

std::vector<int> frame_list_selected_rows() {
    std::vector<int> rows;
    if (!the_panel) return rows;
    QTreeWidget* list = the_panel->ui()->帧列表框;
    for (QTreeWidgetItem* item : list->selectedItems()) {
        const int row = list->indexOfTopLevelItem(item);
        if (row >= 0) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void set_frame_list_current_row(int row) {
    if (!the_panel) return;
    QTreeWidget* list = the_panel->ui()->帧列表框;
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    list->clearSelection();
    list->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        list->scrollToItem(item);
    }
}

void show_frame_at_row(int row) {
    if (!the_panel) return;
    QTreeWidget* list = the_panel->ui()->帧列表框;
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    if (!item) return;
    const bool changes = list->currentItem() != item;
    set_frame_list_current_row(row);
    // A change of row shows the frame by itself; the same row needs telling.
    if (!changes) show_current_frame();
}

void install_board_hooks() {
    board::show_current_frame_hook = [] { show_current_frame(); };
    board::frame_load_into_board_hook = [](int n) { frame_load_into_board(n); };
    board::current_frame_hook = [] { return panel_state.current_frame; };
}

}  // namespace frames
