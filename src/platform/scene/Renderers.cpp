#include "platform/scene/Renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/World.h"

namespace vt {

void TrailRenderer::LateUpdate() {
    // A trail only shows: in a world never drawn, it stops being called at all.
    if (!world().drawn) return Component::LateUpdate();
    double now = world().clock.time;
    std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
    if (!emitting) return;
    Vec3 here = node()->Position();
    if (points_.empty() || Vec3::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
    else
        points_.back().position = here;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    // Particles only show; an undrawn world keeps none (and draws nothing from the looks).
    if (!world().drawn) return;
    Random& rng = world().looks;
    Vec3 origin = worldSpace ? node()->Position() : Vec3{};
    // One allocation for a burst that outgrows the list, kept for the next bursts.
    if (count > 0) particles_.reserve(size_t(std::min(maxParticles, int(particles_.size()) + count)));
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        Particle p;
        float angle = (90 + rng.Range(-spreadDegrees * 0.5f, spreadDegrees * 0.5f)) * 3.14159265f / 180;
        Vec3 dir{std::cos(angle), std::sin(angle), 0};
        Vec3 offset;
        if (boxSize.x > 0 || boxSize.y > 0)
            offset = {rng.Range(-boxSize.x / 2, boxSize.x / 2), rng.Range(-boxSize.y / 2, boxSize.y / 2), 0};
        else if (shapeRadius > 0)
            offset = dir * (shapeRadius * std::sqrt(rng.Range(0.0f, 1.0f)));
        p.position = origin + offset;
        p.velocity = dir * rng.Range(startSpeedMin, startSpeedMax);
        p.startSize = rng.Range(startSizeMin, startSizeMax);
        p.startLifetime = p.remainingLifetime = std::max(0.01f, rng.Range(startLifetimeMin, startLifetimeMax));
        p.rotation = startRotationMax > 0 ? rng.Range(-startRotationMax, startRotationMax) : 0;
        p.angularVelocity = angularSpeedMax > 0 ? rng.Range(-angularSpeedMax, angularSpeedMax) : 0;
        p.startColor = startColor;
        particles_.push_back(p);
    }
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
    out = particles_;
    return int(out.size());
}

void ParticleSystem::SetParticles(const std::vector<Particle>& in, int count) {
    particles_.assign(in.begin(), in.begin() + std::clamp(count, 0, int(in.size())));
}

void ParticleSystem::Update() {
    // Particles only show: in a world never drawn, the system stops being called at all.
    if (!world().drawn) return Component::Update();
    float dt = world().clock.deltaTime;
    if (dt <= 0) return;
    if (!particles_.empty()) {
        // One pass: each particle moves, and the living ones close up over the dead in order.
        const float fall = gravity * dt;
        const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1;
        const bool dragged = drag > 0;
        Particle* out = particles_.data();
        for (Particle& p : particles_) {
            p.remainingLifetime -= dt;
            if (p.remainingLifetime <= 0) continue;
            p.velocity.y -= fall;
            if (dragged) p.velocity = p.velocity * keep;
            p.position += p.velocity * dt;
            p.rotation += p.angularVelocity * dt;
            if (out != &p) *out = p;
            ++out;
        }
        particles_.resize(size_t(out - particles_.data()));
    }
    if (!playing_) return;
    elapsed_ += dt;
    if (rateOverTime > 0) {
        emitDebt_ += rateOverTime * dt;
        int n = int(emitDebt_);
        emitDebt_ -= float(n);
        Emit(n);
    }
    if (!looping && elapsed_ >= duration) playing_ = false;
}

}  // namespace vt
