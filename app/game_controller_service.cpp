/*
 * Passes start, activate and release straight to a poller that is constructed with the function
 * opening the first SDL joystick; the wrapper keeps no state of its own.
 */
#include "app/game_controller_service.h"

#include "input/game_controller.h"

namespace {

class PolledGameController final : public GameController {
public:
    PolledGameController() : poller_(OpenFirstSdlJoystick) {}
    void Start() override { poller_.Start(); }
    void SetActive(bool active) override { poller_.SetActive(active); }
    void Release() override { poller_.Release(); }

private:
    GameControllerPoller poller_;
};

}  // namespace

std::unique_ptr<GameController> MakeSdlGameControllerService() { return std::make_unique<PolledGameController>(); }
