#pragma once

// OpenSSL's libssl (with the libcrypto it pulls in), opened with dlopen when the first TLS session
// is made. Linked, its two libraries would be mapped and relocated at every start of the program,
// which makes no connection before a transfer asks for one. The table holds the functions under
// their own names, so a call reads `ssl->SSL_new(context)`; OpenSSL's function-like macros (such
// as SSL_CTX_set_mode) name linked functions and are written out as the calls they stand for.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/system/library_table.h"

#define TARVEL_OPENSSL_FUNCTIONS(X)   \
  X(BIO_clear_flags)                  \
  X(BIO_get_data)                     \
  X(BIO_get_new_index)                \
  X(BIO_meth_new)                     \
  X(BIO_meth_set_create)              \
  X(BIO_meth_set_ctrl)                \
  X(BIO_meth_set_read)                \
  X(BIO_meth_set_write)               \
  X(BIO_new)                          \
  X(BIO_set_data)                     \
  X(BIO_set_flags)                    \
  X(BIO_set_init)                     \
  X(ERR_clear_error)                  \
  X(SSL_CTX_ctrl)                     \
  X(SSL_CTX_free)                     \
  X(SSL_CTX_load_verify_locations)    \
  X(SSL_CTX_new)                      \
  X(SSL_CTX_set_default_verify_paths) \
  X(SSL_CTX_set_options)              \
  X(SSL_CTX_set_verify)               \
  X(SSL_CTX_up_ref)                   \
  X(SSL_SESSION_free)                 \
  X(SSL_ctrl)                         \
  X(SSL_do_handshake)                 \
  X(SSL_free)                         \
  X(SSL_get0_param)                   \
  X(SSL_get1_session)                 \
  X(SSL_get_error)                    \
  X(SSL_get_shutdown)                 \
  X(SSL_get_verify_result)            \
  X(SSL_new)                          \
  X(SSL_pending)                      \
  X(SSL_read_ex)                      \
  X(SSL_set1_host)                    \
  X(SSL_set_bio)                      \
  X(SSL_set_connect_state)            \
  X(SSL_set_hostflags)                \
  X(SSL_set_session)                  \
  X(SSL_shutdown)                     \
  X(SSL_write_ex)                     \
  X(TLS_client_method)                \
  X(X509_VERIFY_PARAM_set1_ip_asc)

namespace tls {

struct OpenSslLibrary {
  TARVEL_OPENSSL_FUNCTIONS(TARVEL_LIBRARY_FUNCTION_MEMBER)
};

// The table, opened on the first call (any thread; the library is never closed); null when it
// does not open or lacks one of the functions, and then no session is made.
const OpenSslLibrary* OpenSsl();

}  // namespace tls
