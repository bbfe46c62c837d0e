/*
 * Keeps the panel's list in step with frame_table and brings the frame of a chosen row onto the
 * board. The widgets are reached through form, which is null while no panel is attached; reads
 * then give defaults and writes do nothing. current_frame is kept apart from the form, so it can
 * be used without a panel. A frame reaches the board in two ways: show_current_frame sets it as
 * the backdrop and redraws, while frame_load_into_board paints it into the main board through a
 * work canvas.
 */
#include "frames/editing/frame_list.h"

#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_rendering.h"
#include "board/work_boards.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table.h"
#include "platform/board/drawing_board.h"
#include "platform/text/number.h"
#include "platform/ui/arrow_edit.h"
#include "platform/ui/status_bar.h"
#include "ui_frame_panel.h"

#include <QTreeWidget>

#include <algorithm>

namespace frames {

namespace {

constexpr int column_number = 0;
constexpr int column_delay = 1;
constexpr int column_group = 2;

// Stands in for the delay box while there is no panel, so delay_box_delay then gives 300.
const char* const design_delay_text = "300";

// The living panel's form; the panel attaches and detaches it.
Ui::FramePanel* form = nullptr;

FramePanelState panel_state;

}  // namespace

// The form is only borrowed. Passing null returns the functions here to their behaviour without a
// panel.
void attach_frame_list(Ui::FramePanel* panel_form) { form = panel_form; }

const FramePanelState& frame_panel_state() { return panel_state; }

// n is not checked against the table; 0 means that no frame is shown.
void set_current_frame(int n) { panel_state.current_frame = n; }

QString delay_box_text() {
    if (!form) return QString::fromLatin1(design_delay_text);
    return form->延迟框->text();
}

int delay_box_delay() { return platform::text_to_int(delay_box_text()); }

// Existing rows are rewritten rather than rebuilt, so the selection and the current row survive a
// refresh. Painting is off meanwhile, so a long list is not redrawn row by row.
void refresh_frame_list() {
    if (!form) return;
    const int count = frame_table.count();
    QTreeWidget* list = form->帧列表框;
    list->setUpdatesEnabled(false);
    for (int i = 1; i <= count; ++i) {
        const FrameRecord& record = frame_table.at(i);
        QTreeWidgetItem* row = nullptr;
        if (list->topLevelItemCount() < i) {
            // i grows by one each time, so the appended item lands at index i - 1, where frame i
            // belongs.
            row = new QTreeWidgetItem(list);
        } else {
            row = list->topLevelItem(i - 1);
        }
        row->setText(column_number, QString::number(i));
        row->setText(column_delay, QString::number(record.delay_ms));
        row->setText(column_group, QString::number(record.duplicate_group));
    }
    // Surplus rows go from the end: with 7 rows and 4 frames, rows 6, 5 and 4. takeTopLevelItem
    // hands the item over, so it has to be deleted here.
    while (list->topLevelItemCount() > count) {
        delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    }
    list->setUpdatesEnabled(true);
    set_frame_panel_status(QStringLiteral("帧数：") + QString::number(count));
}

int frame_list_row_count() { return form ? form->帧列表框->topLevelItemCount() : 0; }

QString frame_list_delay_text(int row) {
    if (!form) return {};
    const QTreeWidgetItem* item = form->帧列表框->topLevelItem(row);
    return item ? item->text(column_delay) : QString();
}

void set_frame_list_delay_text(int row, const QString& text) {
    if (!form) return;
    if (QTreeWidgetItem* item = form->帧列表框->topLevelItem(row)) item->setText(column_delay, text);
}

void show_current_frame() {
    if (!form) return;
    const int row = frame_list_current_row();
    // The list can still show rows of frames that a recording has just discarded.
    if (row < 0 || row >= frame_table.count()) return;
    // setText does not emit textEdited, the signal that applies a delay to the selected frames, so
    // filling the box changes no frame.
    form->延迟框->setText(frame_list_delay_text(row));
    panel_state.current_frame = row + 1;
    // This only sets the backdrop; the redraw at the end puts it on the screen.
    show_frame_as_backdrop(panel_state.current_frame);
    set_frame_panel_status(QStringLiteral("当前帧：") + QString::number(panel_state.current_frame));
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
    // A picture that does not decode leaves the bounds as they were, and the backdrop is handed
    // over all the same.
    if (backdrop.picture) {
        backdrop.bounds = board::Rect{0, 0, backdrop.picture->width(), backdrop.picture->height()};
    }
    board::set_frame_backdrop(backdrop);
}

// Leaves current_frame alone, so a caller that wants it to name frame n has to set it.
void frame_load_into_board(int n) {
    if (n < 1 || n > frame_table.count()) return;
    platform::DrawingBoard* canvas = board::work_boards().board_canvas.data();
    platform::DrawingBoard* main = board::main_board();
    if (!canvas || !main) return;
    canvas->set_background_picture(read_frame_picture(n));
    // The background picture shows once the board is cleared.
    canvas->clear();
    canvas->copy_to(*main);
    // The canvas is a shared work board. A background left on it would come back the next time
    // someone clears it.
    canvas->set_background_picture(QByteArray());
}

int frame_list_current_row() {
    if (!form) return -1;
    QTreeWidget* list = form->帧列表框;
    QTreeWidgetItem* item = list->currentItem();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

std::vector<int> frame_list_selected_rows() {
    std::vector<int> rows;
    if (!form) return rows;
    QTreeWidget* list = form->帧列表框;
    for (QTreeWidgetItem* item : list->selectedItems()) {
        const int row = list->indexOfTopLevelItem(item);
        if (row >= 0) rows.push_back(row);
    }
    // selectedItems promises no order, but callers rely on an ascending one:
    // delete_selected_frames takes the front as the topmost row, and apply_delay_to_selected stops
    // at the first row beyond the frames.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void set_frame_list_current_row(int row) {
    if (!form) return;
    QTreeWidget* list = form->帧列表框;
    // A negative row, or one beyond the list, gives null, which clears the selection and leaves no
    // current row.
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    list->clearSelection();
    list->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        list->scrollToItem(item);
    }
}

void show_frame_at_row(int row) {
    if (!form) return;
    QTreeWidget* list = form->帧列表框;
    QTreeWidgetItem* item = row >= 0 ? list->topLevelItem(row) : nullptr;
    if (!item) return;
    // Has to be asked before the next call makes item the current one.
    const bool changes = list->currentItem() != item;
    set_frame_list_current_row(row);
    // A change of row shows the frame by itself; the same row needs telling.
    if (!changes) show_current_frame();
}

void set_frame_panel_status(const QString& text) {
    if (form) form->状态条1->set_panel_text(0, text);
}

void remove_frame_list_rows(const std::vector<int>& rows) {
    if (!form) return;
    QTreeWidget* list = form->帧列表框;
    // Goes backwards, so a removal does not shift the rows still to come; rows must be ascending.
    // For rows 1 and 3, taking 1 first would make index 3 mean the former row 4.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete list->takeTopLevelItem(*row);
}

void clear_frame_list() {
    if (form) form->帧列表框->clear();
}

platform::ArrowEdit* delay_factor_box() { return form ? form->增减框 : nullptr; }

// The lambdas capture nothing and look at form and panel_state only when called, so they can be
// installed before a panel exists and stay valid after it has gone.
void install_board_hooks() {
    board::show_current_frame_hook = [] { show_current_frame(); };
    board::frame_load_into_board_hook = [](int n) { frame_load_into_board(n); };
    board::current_frame_hook = [] { return panel_state.current_frame; };
}

}  // namespace frames
