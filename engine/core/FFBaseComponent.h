// The common base of the engine's components (logger, probe, converter,
// player). It carries nothing; it marks them as one family and lets an owner
// delete any of them through the base.
#pragma once

namespace tessaro {

class TFFBaseComponent {
public:
    virtual ~TFFBaseComponent() = default;

    TFFBaseComponent(const TFFBaseComponent&) = delete;
    TFFBaseComponent& operator=(const TFFBaseComponent&) = delete;

protected:
    TFFBaseComponent() = default;
};

}  // namespace tessaro
