// The component's terminate-event delivery thread: one per component, it
// raises the queued terminate events one after another in the order they
// were raised, so a task thread never waits for the handler.
#pragma once

#include "media/converter/CustomFFConverter.h"

namespace tessaro {

class TCustomFFConverter::TDoTerminateThread : public TThread {
public:
    explicit TDoTerminateThread(TCustomFFConverter& owner) : TThread(true), owner_(owner) {}

protected:
    void Execute() override { owner_.RunDeliveries(*this); }

private:
    TCustomFFConverter& owner_;
};

}  // namespace tessaro
