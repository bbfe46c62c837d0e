/*
 * Holds the single tool state and the single panel state and maps tools to toolbar names and shape
 * kinds. Readers and owners get references to the same objects, so a write by an owner is seen by
 * readers at once.
 */
#include "board/tools/tool_state_owner.h"

#include "board/panel/panel_state_owner.h"

namespace board {

namespace {
// Owners bind references to this object at start-up, so it has to stay the same object for the
// whole run.
ToolState tools;
PanelState panel;
}  // namespace

const ToolState& tool_state() { return tools; }
ToolState& owned_tool_state() { return tools; }
const PanelState& panel_state() { return panel; }
PanelState& owned_panel_state() { return panel; }

QString tool_name(Tool tool) {
    // There is no default case, so a compiler can warn when a new tool has no name here.
    switch (tool) {
    case Tool::none: break;
    case Tool::select: return QStringLiteral("选择");
    case Tool::text: return QStringLiteral("文字");
    case Tool::freehand: return QStringLiteral("画线");
    case Tool::line: return QStringLiteral("直线");
    case Tool::rectangle: return QStringLiteral("矩形");
    case Tool::ellipse: return QStringLiteral("椭圆");
    case Tool::polygon: return QStringLiteral("多边");
    case Tool::arrow: return QStringLiteral("箭头");
    case Tool::spray: return QStringLiteral("喷枪");
    case Tool::crop: return QStringLiteral("剪裁");
    case Tool::eraser: return QStringLiteral("橡皮");
    case Tool::picker: return QStringLiteral("取色");
    }
    return QString();
}

std::optional<ShapeKind> drag_shape_kind(Tool tool) {
    switch (tool) {
    case Tool::line: return ShapeKind::line;
    case Tool::rectangle: return ShapeKind::rectangle;
    case Tool::ellipse: return ShapeKind::ellipse;
    case Tool::arrow: return ShapeKind::arrow;
    // Covers Tool::none too, so callers must test for an empty result.
    default: return std::nullopt;
    }
}

}  // namespace board
