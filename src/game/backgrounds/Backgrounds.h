// The backgrounds subsystem in one include: the backdrop and the nine scrolling backgrounds.
#pragma once
#include "game/backgrounds/Background.h"
#include "game/backgrounds/BackgroundManager.h"
#include "game/backgrounds/BackgroundPart.h"
#include "game/backgrounds/BackgroundVariants.h"
