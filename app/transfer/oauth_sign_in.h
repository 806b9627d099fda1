#pragma once

class LWindow;

// The interactive sign-ins of the e-mail settings, each in a modal sign-in window over `owner`
// (may be null) followed by the exchange of the code under a modal progress window. The tokens
// land in the caches that later sends refresh silently. Results: 0 signed in, 1 cancelled (the
// window closed), 2 failed (a message box said why). Main thread.

inline constexpr char kMicrosoftSignInTitle[] = "Microsoft Authentication";
inline constexpr char kMicrosoftSignInPlacement[] = "MicrosoftAuthDlg";
inline constexpr char kGoogleSignInPlacement[] = "GoogleAuthDlg";
inline constexpr char kGoogleEmailAuthorizationTitle[] = "Google Email Authorization";
inline constexpr char kCouldNotAuthorize[] = "Couldn't authorize application.";
inline constexpr char kAuthenticationFailed[] = "Authentication Failed";
inline constexpr char kGoogleAuthorizationFailed[] =
    "Authorization has failed. Please check that you have permission to authorize applications.";
inline constexpr char kAuthorizationFailedCaption[] = "Authorization Failed";

// Drops the "MicrosoftAuth" tokens, then signs in for `scope`.
[[nodiscard]] int MicrosoftSignIn(LWindow* owner, const char* scope);
// Signs in for `scope` into the cache `cacheKey`, in a window titled `title`.
[[nodiscard]] int GoogleSignIn(LWindow* owner,
                               const char* cacheKey,
                               const char* scope,
                               const char* title);
