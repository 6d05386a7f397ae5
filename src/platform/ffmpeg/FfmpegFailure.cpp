#include "platform/ffmpeg/FfmpegFailure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/errors/MediaFailure.h"
#include "platform/ffmpeg/FfmpegInput.h"
#include "platform/ffmpeg/FfmpegLibraries.h"

namespace {

bool IsOurs(const char* name)
{
    // A demuxer's name may list several ("mov,mp4,m4a,3gp,3g2,mj2").
    const std::string whitelist = std::string(",") + CFfmpegInput::kFormatWhitelist + ",";
    std::string names(name);
    size_t at = 0;
    while (at <= names.size()) {
        const size_t comma = std::min(names.find(',', at), names.size());
        if (whitelist.find("," + names.substr(at, comma - at) + ",") != std::string::npos)
            return true;
        at = comma + 1;
    }
    return false;
}

// Errors that say the bytes were not understood, rather than not there.
bool IsDataError(int error)
{
    return error == AVERROR_INVALIDDATA || error == AVERROR(EINVAL) || error == AVERROR_DEMUXER_NOT_FOUND ||
           error == AVERROR_DECODER_NOT_FOUND || error == AVERROR_PATCHWELCOME || error == AVERROR_EOF;
}

}  // namespace

CString FfmpegErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (Ffmpeg().av_strerror(error, text, sizeof text) < 0)
        return MediaReasonOfError(AVUNERROR(error));
    return CString::FromAnsi(text);
}

CString FfmpegOpenFailure(int error, const std::vector<uint8_t>& head, bool readable)
{
    if (error == AVERROR_EXIT)
        return CString(u"the load was stopped");
    if (!IsDataError(error) || !readable)
        return FfmpegErrorText(error);
    std::vector<uint8_t> padded(head);
    padded.resize(head.size() + AVPROBE_PADDING_SIZE, 0);
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = padded.data();
    probe.buf_size = static_cast<int>(head.size());
    // A weak guess (a few bytes that look like an MPEG audio frame) names nothing.
    int score = AVPROBE_SCORE_RETRY;
    const AVInputFormat* format = Ffmpeg().av_probe_input_format2(&probe, 1, &score);
    // Subtitles and playlists are text to FFmpeg too: text is what they are here.
    const CString unread = MediaReasonOfHead(head.data(), head.size());
    if (head.empty() || unread == MediaReasonOfFormat(CString(u"text")))
        return unread;
    if (format && !IsOurs(format->name)) {
        const char* name = format->long_name ? format->long_name : format->name;
        return MediaReasonOfFormat(CString::FromAnsi(name));
    }
    if (format)
        return CString::Formatted(u"a damaged %S file: %s", format->long_name ? format->long_name : format->name,
                                  FfmpegErrorText(error));
    return unread;
}
