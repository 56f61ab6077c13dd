// The AR controller's class-wide camera announcement (ArController::OnCameraChange) lives with
// the controller; camera followers may include this header or ar/ar_controller.h alike.
#pragma once
#include "ar/ar_controller.h"
