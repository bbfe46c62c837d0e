#pragma once
// The clipboard after the program ends. On X11 a picture on the clipboard lives only as long as
// the program that put it there, unless the desktop's clipboard manager takes a copy; Qt asks the
// manager for that when the application object goes and waits for it up to five seconds, which
// a slow manager (or one that never answers) turns into a program that lingers after its window
// closed. Thread: the UI thread, while the application object exists and no event loop runs.
namespace platform {

// When the program owns the clipboard and a clipboard manager runs: asks the manager to take
// the clipboard's content and serves its requests for at most timeout_ms. Then, if the program
// still owns the clipboard, lets go of it, so that nothing waits for the manager any more.
// True when the manager said it has the content.
bool hand_clipboard_to_manager(int timeout_ms);

}  // namespace platform
