/*
 * Implements ID3DXBuffer as a reference-counted, zero-filled byte vector, with helpers that copy
 * raw bytes, or a text and its terminating zero, into a new buffer.
 */
#include "D3DXBuffer.h"

#include "Counted.h"

#include <cstring>
#include <vector>

namespace d3dx9 {

namespace {

class Buffer final : public d3d9gl::Counted<ID3DXBuffer> {
public:
    explicit Buffer(size_t size) : bytes_(size, 0) {}
    void* GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
};

} // namespace

ID3DXBuffer* makeBuffer(const void* data, size_t size)
{
    auto* buffer = new Buffer(size);
    // When the size is zero nothing is copied, so data may then be null.
    if (size > 0) {
        std::memcpy(buffer->GetBufferPointer(), data, size);
    }
    return buffer;
}

ID3DXBuffer* makeTextBuffer(const std::string& text)
{
    // The +1 also copies the zero that c_str places after the text, so "ab" gives a 3-byte buffer.
    return makeBuffer(text.c_str(), text.size() + 1);
}

} // namespace d3dx9

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = d3dx9::makeBuffer(nullptr, numBytes);
    return D3D_OK;
}
