#pragma once

// The file name extensions of video files, lower case with their dot: a file counts as video by its
// extension, both where the dictation store lists its file types and where media is opened.
inline constexpr const char* kVideoFileExtensions[] = {
    ".264",  ".3g2",   ".3gp",   ".3gpp", ".amv",    ".asf", ".asx", ".avi",  ".bik",  ".dat",
    ".dav",  ".div",   ".divx",  ".dv",   ".dvr-ms", ".evo", ".f4v", ".flc",  ".flv",  ".gif",
    ".h264", ".hevc",  ".hdmov", ".k3g",  ".kmv",    ".m1v", ".m2p", ".m2t",  ".m2ts", ".m2v",
    ".m4v",  ".mjpeg", ".mkv",   ".mod",  ".moov",   ".mov", ".mp4", ".mp4v", ".mpe",  ".mpeg",
    ".mpg",  ".mqv",   ".mts",   ".mtv",  ".mxf",    ".nsv", ".nut", ".ogg",  ".ogm",  ".ogv",
    ".rm",   ".rmvb",  ".rv",    ".swf",  ".thp",    ".tod", ".ts",  ".ts4",  ".vob",  ".vro",
    ".webm", ".wmv",   ".wtv",   ".xmv",  ".xvid",   ".y4m"};
