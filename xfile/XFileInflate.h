// The inflater of compressed X files ("tzip", "bzip"), run before the
// platform's reader sees such a file.
//
// A compressed file is the 16-byte header, the size of the whole inflated
// file (header included) in 4 bytes, then chunks: the chunk's inflated size
// and its compressed size in 2 bytes each, then the compressed bytes, which
// are the signature "CK" and raw deflate data whose history is the last
// 32 KiB of all the chunks' output before it (the cabinet format's MSZIP). The platform's reader trusts these sizes
// and writes past its buffer when a chunk inflates beyond what it declares.
// Here the whole output is bounded by the declared size (at most
// XFileLimits::kMaxFileBytes), each chunk by its own, and a file that is cut
// short, a size that lies, or deflate data that is damaged are refused.
// zlib inflates; no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the size bytes at data are a compressed X file whose declared
// inflated size (header included) is at least the header and at most
// kMaxFileBytes; that size goes to inflatedSize. On false, fault (faultSize
// bytes, always terminated) names the fault and its byte; fault may be null.
bool ReadInflatedSize(const void* data, size_t size, size_t& inflatedSize, char* fault,
                      size_t faultSize);

// Inflates the compressed X file at data into output, which holds exactly
// the outputSize bytes ReadInflatedSize gave: the header with its form made
// "txt " or "bin ", then the inflated chunks. True when every chunk inflates
// to exactly its declared size and the chunks fill the output exactly. On
// false, fault names the fault and the byte of the compressed file at which
// it lies; the output is then not to be used.
bool InflateXFile(const void* data, size_t size, uint8_t* output, size_t outputSize, char* fault,
                  size_t faultSize);
