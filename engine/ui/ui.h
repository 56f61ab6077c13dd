// The retained UI in one include: geometry and canvases, graphics, widgets, scroll views and the
// event system that routes pointers to them.
#pragma once
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/form.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
