// The public key the component list must be signed with: PEM text compiled into the
// program, empty when the build has none (then no signature is asked for). Each program
// defines it in a source generated from MIREL_LIST_PUBLIC_KEY (cmake/ListKey.cmake).
#pragma once

extern const char kListPublicKeyPem[];
