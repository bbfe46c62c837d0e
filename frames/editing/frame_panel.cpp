#include "frames/editing/frame_panel.h"

#include "frames/editing/frame_delay_editing.h"
#include "frames/store/frame_store.h"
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

constexpr int column_widths[] = {38, 50, 50};

// The panel keeps this width whatever the user drags it to.
constexpr int panel_width = 179;
// Room under the list for the delay controls and the status bar.
constexpr int list_bottom_margin = 115;
constexpr int delay_box_bottom_margin = 106;
constexpr int status_bar_height = 20;
constexpr int status_panel_width = 160;

QPointer<FramePanel> the_panel;

}  // namespace

FramePanel::FramePanel(QWidget* parent)
    : QWidget(parent, platform::panel_window_flags), ui_(std::make_unique<Ui::FramePanel>()) {
    ui_->setupUi(this);
    attach_frame_list(ui_.get());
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
    connect_delay_editing(*ui_, *this);
    frames_listener_ = listen_to_frames_changed([] { refresh_frame_list(); });
}

FramePanel::~FramePanel() {
    stop_listening_to_frames_changed(frames_listener_);
    attach_frame_list(nullptr);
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

}  // namespace frames
