// TEMPORARY: link-time stand-ins until the lane stack and obstacles land (being written now).
#include "lanes/LanesManager.h"
#include "lanes/Lane.h"
#include "lanes/LaneGears.h"
#include "lanes/LaneBeams.h"
#include "obstacles/Glass.h"
#include "obstacles/Block.h"
#include "obstacles/BoostersManager.h"
#include "obstacles/Booster_Breaker.h"
namespace Vantrel {
// Publishes the object through instance, which then points at the manager constructed last; before
// any is constructed, this code gives it no value.
LanesManager::LanesManager() { instance = this; }
void LanesManager::Awake() {}
void LanesManager::Update() {}
void LanesManager::SetMenuColor() {}
void LanesManager::GetReadyForStart() {}
void LanesManager::PerfectLanes(float) {}
void LanesManager::PerfectLanes() {}
void LanesManager::GenerateTutorialLanes() {}
void LanesManager::GenerateStartLanes() {}
// The result is null on each call, so a caller has to test it before using the lane.
Lane* LanesManager::GetActualLane() { return nullptr; }
void LanesManager::SetNextLevelColor() {}
void LanesManager::SaveMenuColor() {}
void LanesManager::FinishReached() {}
void BoostersManager::ResetCounters() {}
void BoostersManager::HideBoosters() {}
void BoostersManager::CreateBreakerBoosterIfcan() {}
// The clone map is ignored, so this call leaves the references held by a cloned object exactly as
// they were.
void LaneGears::RemapReferences(const vt::CloneMap&) {}
void LaneGears::Start() {}
void LaneGears::LateUpdate() {}
void LaneBeams::RemapReferences(const vt::CloneMap&) {}
void LaneBeams::Start() {}
void LaneBeams::LateUpdate() {}
void Lane::RemapReferences(const vt::CloneMap&) {}
void GlassParticles::RemapReferences(const vt::CloneMap&) {}
// Sets no points, so a caller can't count on any having been prepared when this returns.
void GlassParticles::SetPoints() {}
void Glass::RemapReferences(const vt::CloneMap&) {}
void Glass::OnEnable() {}
void Glass::OnDisable() {}
void Block::RemapReferences(const vt::CloneMap&) {}
void Block::Start() {}
void Block::OnEnable() {}
void Block::OnDisable() {}
void Booster_Breaker::Start() {}
void Booster_Breaker::OnEnable() {}
void Booster_Breaker::OnDisable() {}
// The collider is unnamed because it is never read; a contact changes nothing here.
void Booster_Breaker::OnTriggerEnter2D(vt::Collider2D*) {}
}
