#pragma once

#include <cstddef>

#include "core/threads/wait_interface.h"

// The referral data of an installation: the maker's referral service is asked once, at set-up,
// where this copy came from; its answer is kept under "Software"/"RefData" and "InstCountry".
// Any thread; the request runs on the caller's thread.

inline constexpr char kReferralServicePath[] = "/cgi-bin/getrefdata.exe";
inline constexpr size_t kReferralResponseBytes = 4096;
inline constexpr int kReferralTimeoutMs = 20000;

// The query of the request: the download name (URL-escaped), the install id and, when an
// installer archive was found, "&age=" and its age in seconds (age < 0: none found).
void FormatReferralQuery(char* out,
                         size_t size,
                         const char* downloadName,
                         const char* installId,
                         long ageSeconds);

// Asks the referral service and stores its answer: 0 done, the transfer's result when the request
// failed, 2 for another status or an answer without the data. Nothing is stored on failure.
[[nodiscard]] int FetchReferralData(LWaitInterface* wait);
