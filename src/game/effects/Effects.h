// The effects subsystem in one include: break explosions, praise words, score pop-ups.
#pragma once
#include "game/effects/Coin.h"
#include "game/effects/CoinManager.h"
#include "game/effects/Explosion.h"
#include "game/effects/ExplosionManager.h"
#include "game/effects/PerfectText.h"
#include "game/effects/PerfectTextManager.h"
#include "game/effects/SharedMaterial.h"
