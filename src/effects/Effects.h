// The effects subsystem in one include: break explosions, praise words, score pop-ups.
#pragma once
#include "effects/Coin.h"
#include "effects/CoinManager.h"
#include "effects/Explosion.h"
#include "effects/ExplosionManager.h"
#include "effects/PerfectText.h"
#include "effects/PerfectTextManager.h"
#include "effects/SharedMaterial.h"
