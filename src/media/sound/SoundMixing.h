// The mixing law of the sound library.
//
// Every stream is decoded to stereo 16-bit frames at the mix rate. A channel
// plays one stream with a volume v, a pan p and the library's master volume m,
// each 0..255. Its pan weights are wl = min(255 - p, 127) and wr = min(p, 127),
// so 127 and 128 are the centre (both sides at full weight), 0 is left only
// and 255 right only. Its gains are fixed-point numbers with 16 fraction bits:
//
//   g = floor(v x w x m x 65536 / (255 x 127 x 255))      (one per side)
//
// so that v = m = 255 at the centre gives exactly 65536 (unity). Each mixed
// sample is the sum over playing channels of floor(s x g / 65536), s being
// the channel's sample on that side, clamped to -32768..32767 at the end.
// A paused or starving channel (nothing decoded yet) adds nothing.
#pragma once

#include <cstdint>

struct CChannelGains {
    int32_t left = 0;
    int32_t right = 0;
};

constexpr int32_t kMixUnityGain = 65536;

CChannelGains ComputeChannelGains(int32_t volume, int32_t pan, int32_t masterVolume);

// acc[2i] += floor(frames[2i] x left / 65536), acc[2i+1] likewise with right.
void MixFrames(int32_t* acc, const int16_t* frames, int32_t count, CChannelGains gains);

// out[i] = acc[i] clamped to the 16-bit range.
void ClampSamples(const int32_t* acc, int16_t* out, int32_t samples);
