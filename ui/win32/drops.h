// File drops on the three drop targets: the dropped file list read with DragQueryFileW, and the
// targets that take file lists only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The paths of a drop in the order the source lists them (DragQueryFileW's index order), joined by
// "\n" with none after the last; the empty string when the drop carries none.
std::u16string droppedfiles(HDROP drop);

// Makes a control a drop target for file lists, and nothing else: a control that took dropped text
// through OLE of its own (Scintilla does) gives that up. Each drop calls ondrop with its list.
void takedrops(HWND target, std::function<void(std::u16string)>* ondrop);
