#pragma once

// What a window does once its close handler has run: caNone refuses the
// close, caMinimize minimises the window instead, caHide and caFree let it close.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
