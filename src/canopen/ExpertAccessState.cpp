/*
 * Handles a request: a locked state asks for the password, and a released one locks again.
 */
#include "canopen/ExpertAccessState.h"

namespace orvane {

ExpertAccessState::Action ExpertAccessState::Request()
{
    if (locked_) return Action::AskPassword;
    locked_ = true;
    return Action::Locked;
}

}  // namespace orvane
