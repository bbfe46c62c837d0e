#pragma once
// "保存草稿(&E)" and "打开草稿(&D)": the frames, their delays and the board's shapes written to
// a draft ("*.cg", layout in draft_file.h) and taken back from one.
//
// Saving streams the working frame file (read through its open handle, which keeps its lock)
// into a temporary file beside the target, then the index and the shape part, and renames it
// into place only when every byte was written. Opening checks the draft's layout first (index,
// every indexed picture's place, the records, the shapes' pictures), then streams the frames
// into the store's all-or-nothing replacement, checking every frame picture as it passes (its
// headers against its length, the picture limits); the shapes and the board change only once
// that has been committed. Both run behind the busy guard with the progress bar.
// Thread: the user-interface thread only.
#include "board/shapes/shape_model.h"
#include "frames/drafts/draft_file.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace frames {

enum class DraftSaveResult {
    saved,
    no_working_file,    // the working frame file is not there
    too_large,          // an offset or length beyond the index's 32-bit fields
    write_failed,       // the draft could not be written; the target is as it was
};

// "保存草稿(&E)": asks for the path, writes, and says how it went.
void save_draft();
// Writes the draft of the frames and shape_list to path. The progress bar counts the frames.
DraftSaveResult write_draft(const QString& path);
// The shape part of shape_list (behind "(&^%##)"): each picture shape's picture at its own size
// on a canvas of its bounds' size (scratch_board's background around it), or alone where the
// bounds make no canvas (a side of 0 or less, beyond the picture limits). nullopt when there is
// no scratch board or it cannot take a picture's size.
std::optional<QByteArray> write_draft_shapes();

// "打开草稿(&D)": asks for a draft and opens it.
void open_draft();
// Opens the draft at path: everything or, with a message, nothing. True when opened.
bool open_draft_file(const QString& path);
// The shapes of a checked draft as records, their pictures decoded (shapes with the same picno
// share one picture); nullopt when a picture does not decode or passes the picture limits.
std::optional<std::vector<board::ShapeRecord>> read_draft_shapes(const DraftContents& contents);

// The draft's description of one shape and back.
DraftShape draft_shape_of(const board::ShapeRecord& shape);
board::ShapeRecord shape_of_draft(const DraftShape& shape);

}  // namespace frames
