// The backgrounds subsystem in one include: the backdrop and the nine scrolling backgrounds.
#pragma once
#include "backgrounds/Background.h"
#include "backgrounds/BackgroundManager.h"
#include "backgrounds/BackgroundPart.h"
#include "backgrounds/BackgroundVariants.h"
