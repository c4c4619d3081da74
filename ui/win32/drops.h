// File drops on the three drop targets: the dropped file list read with DragQueryFileW, and the
// targets that take file lists only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The paths of a drop in the order the source lists them (DragQueryFileW's index order), each
// whole; none when the drop carries none.
std::vector<std::u16string> droppedfiles(HDROP drop);

// Makes a control a drop target for file lists, and nothing else: a control that took dropped text
// through OLE of its own (Scintilla does) gives that up. Each drop calls ondrop with its list.
void takedrops(HWND target, std::function<void(std::vector<std::u16string>)>* ondrop);
