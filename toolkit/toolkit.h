// The forms toolkit: windows, controls, timers, menus, message boxes and
// the screen, as the program's handlers use them.
//
// Every object here owns its state; that state is the truth. A backend
// (toolkit/backend.h) gives each object a peer that mirrors it: real
// windows in toolkit/win32, nothing at all in toolkit/headless. Only the
// files of toolkit/win32 include a platform header.
//
//   values.h    colours, fonts, places in twips, the screen's measures
//   controls.h  buttons, check boxes, labels, text, list and picture boxes
//   form.h      windows with their controls, timers and menus
//   runtime.h   the application and the event loop's rules
//   numeric.h   the twips and number rules
//   backend.h   what a backend implements (included by the backends and
//               by the toolkit's own sources, never by a header here, so
//               the program's modules do not see it; scripts/check-layers
//               holds that)
#pragma once

#include "toolkit/values.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/runtime.h"
