// The player's enumerations and event types, shared by the component, its
// threads and the host program.
#pragma once

#include <cstdint>
#include <functional>

namespace tessaro {

class TBitmap;
class TCustomPlayer;

enum TPlayState : int { psPlay, psPause, psResume, psStep, psStop, psEnd };

// The member names are kept; the values are Linux SDL driver names.
enum TAudioDriver : int { adDefault, adDirectSound, adWaveOut };
enum TVideoDriver : int { vdDefault, vdDirectDraw, vdGDI };

// "" for the default driver, which leaves the environment alone.
const char* AudioDriverName(TAudioDriver driver);
const char* VideoDriverName(TVideoDriver driver);

// 0 to 128; 128 leaves the samples unchanged.
using TAudioVolume = int;
constexpr TAudioVolume MaxAudioVolume = 128;

using TFileOpenEvent = std::function<void(TCustomPlayer* Sender, int64_t ADuration, int AFrameWidth,
                                          int AFrameHeight, int& AScreenWidth, int& AScreenHeight)>;
using TPositionEvent = std::function<void(TCustomPlayer* Sender, int64_t APTS)>;
using TPlayStateEvent = std::function<void(TCustomPlayer* Sender, TPlayState AState)>;
using THookEvent = std::function<void(TCustomPlayer* Sender, TBitmap* ABitmap, int64_t APTS)>;

// One pending event of the ring between the producers and the event thread.
enum TPlayerEventKind : int { pekNone = 0, pekPosition = 1, pekState = 2, pekQuit = 3 };
struct TPlayerEvent {
    int Kind = pekNone;
    TPlayState State = psPlay;  // for pekState
    int64_t PTS = 0;            // for pekPosition, microseconds from the file's start
};

}  // namespace tessaro
