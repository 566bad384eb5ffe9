/*
 * Feeds a compressed buffer to Brotli's streaming decoder in slices and gathers the output in one
 * string. The outer loop moves through the input; the inner one drains the decoder for the current
 * slice. Output gathered before a failure is dropped, so a caller gets the whole text or nothing.
 */
#include "page_access/brotli_stream.hpp"

#include <brotli/decode.h>

#include <memory>

namespace varnok::page_access {

std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream) {
    constexpr size_t buffer_size = 4096;
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;

    std::string output;
    uint8_t out_buffer[buffer_size];
    size_t consumed = 0;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    while (true) {
        // Input is fed in pieces of at most 4096 bytes.
        const size_t piece = std::min(buffer_size, stream.size() - consumed);
        size_t available_in = piece;
        const uint8_t* next_in = stream.data() + consumed;
        // A slice can expand to more than the output buffer holds, so the decoder is called again
        // with the buffer emptied until it stops asking for room.
        do {
            size_t available_out = buffer_size;
            uint8_t* next_out = out_buffer;
            result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out,
                                                   nullptr);
            output.append(reinterpret_cast<char*>(out_buffer), buffer_size - available_out);
        } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        // A 5000-byte stream takes up to two rounds, of 4096 and then 904 bytes.
        consumed += piece - available_in;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return output;
        if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
        if (consumed >= stream.size()) return std::nullopt;  // the stream ended early
    }
}

}  // namespace varnok::page_access
