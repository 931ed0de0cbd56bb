#include "karaoke/ScoreOverlayServer.h"

namespace karaoke
{
class ScoreOverlayServer::Listener
{
};

ScoreOverlayServer::ScoreOverlayServer() : shared (std::make_shared<Shared>()) {}

ScoreOverlayServer::~ScoreOverlayServer()
{
    stop();
}

void ScoreOverlayServer::stop()
{
    listener.reset();
}
} // namespace karaoke
