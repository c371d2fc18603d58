// The file cipher scripts: a whole file turned into an enciphered or deciphered copy under
// another name. They scramble bytes and protect nothing: the rotations are fixed or public and
// the keyed one draws its key bytes from 100 values. Kept exact so their files stay readable;
// never rely on them to keep data private.
//
// Every script returns 1 only when the copy was written and 0 otherwise: a missing input, a
// failed compression or inflate, an output that cannot be written, and an output path that is
// absolute or climbs with "..". Each deletes the buffers it made before it returns.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
// The keyed cipher renews its key material after this many bytes.
constexpr int kCipherRenewal = 5000;

// Output goes through the save area only: no absolute path and no ".." part, whatever the
// runner's file policy would otherwise let through.
bool Cipher_OutputAllowed(CInstance* self, CInstance* other, const std::string& path)
{
    auto refuse = [&] {
        Game_Debug(self, other, "cipher: output \"" + path + "\" refused (absolute, or with \"..\")");
        return false;
    };
    if (path.empty() || path[0] == '/' || path[0] == '\\') return refuse();
    size_t from = 0;
    while (from <= path.size()) {
        size_t end = path.find_first_of("/\\", from);
        if (end == std::string::npos) end = path.size();
        if (end - from == 2 && path.compare(from, 2, "..") == 0) return refuse();
        from = end + 1;
    }
    return true;
}

// The buffer's bytes; nullptr for an id that names no buffer.
IBuffer* Cipher_Buffer(const CValueHolder& id)
{
    if (id.Get()->Kind() != VALUE_REAL && id.Get()->Kind() != VALUE_INT32 && id.Get()->Kind() != VALUE_INT64)
        return nullptr;
    const double n = Game_Real(id);
    if (n < 0) return nullptr;
    return Buffer_Get(int32_t(n));
}

void Cipher_Delete(CInstance* self, CInstance* other, const CValueHolder& id)
{
    if (Cipher_Buffer(id)) Game_Builtin<"buffer_delete">(self, other, {id});
}

// Writes the buffer's bytes into the save area; false when the file could not be written.
bool Cipher_Save(IBuffer* buffer, const std::string& path)
{
    return buffer && buffer->SaveToFile(path.c_str(), 0, -1);
}

// The stored value: the low 8 bits of the value taken as a 32-bit integer.
uint8_t Cipher_Byte(double v)
{
    return uint8_t(uint32_t(int32_t(v)) & 0xFFu);
}

// The digit decoder of the keyed ciphers: 0 to 9 and A to F as usual, but a to f as 3 to 8.
// Digest text is lower case, so every key byte is a pair of decimal digits (0 to 153).
int64_t Cipher_HexValue(const std::string& text)
{
    int64_t r = 0;
    for (size_t at = 0; at < text.size();) {
        // One code point of UTF-8 text.
        const unsigned char lead = (unsigned char)text[at];
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        int64_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (++at; extra > 0 && at < text.size(); --extra, ++at)
            c = (c << 6) | ((unsigned char)text[at] & 0x3F);
        r = int64_t(uint64_t(r) << 4) | ((((c + 4) % 23) - 6) & 15);
    }
    return r;
}

// The four digests of a text one after another: 144 lower-case hexadecimal digits.
std::string Cipher_Digests(CInstance* self, CInstance* other, const std::string& s)
{
    return Game_Text(Game_Builtin<"md5_string_unicode">(self, other, {s})) +
           Game_Text(Game_Builtin<"sha1_string_unicode">(self, other, {s})) +
           Game_Text(Game_Builtin<"md5_string_utf8">(self, other, {s})) +
           Game_Text(Game_Builtin<"sha1_string_utf8">(self, other, {s}));
}

// The keyed cipher's running state over one call.
class CCipherKeyed
{
public:
    CCipherKeyed(CInstance* self, CInstance* other, const std::string& key, bool encipher)
        : m_self(self), m_other(other), m_direction(encipher ? 1 : -1)
    {
        m_digest = Cipher_Digests(self, other, key);
        m_second = Cipher_Digests(self, other, m_digest);
        m_digest += m_second;
        m_keys.resize(m_digest.size() / 2);
        BuildKeys();
    }

    uint8_t Next(uint8_t b)
    {
        const int64_t kb = m_keys[m_index];
        double v;
        if (m_direction > 0) {
            const int64_t t = (int64_t(b) + int64_t(m_k) + kb) % 256;
            v = double(m_count ^ t ^ kb);
        } else {
            // The remainder keeps the dividend's sign; only the low 8 bits are stored.
            v = std::fmod(double(m_count ^ int64_t(b) ^ kb) + m_k - double(kb), 256.0);
        }
        if (++m_count > kCipherRenewal) {
            m_count = 1;
            m_digest = Cipher_Digests(m_self, m_other, m_second);
            m_second = Cipher_Digests(m_self, m_other, m_digest);
            m_digest += m_second;
            BuildKeys();
        }
        m_k += m_direction * double(m_keys[m_keys.size() - 1 - m_index] % 2);
        if (m_k > 255)
            m_k = 1;
        else if (m_k < 1)
            m_k = 255;
        if (++m_index > m_keys.size() - 1) m_index = 0;
        return Cipher_Byte(v);
    }

private:
    void BuildKeys()
    {
        for (size_t j = 0; j < m_keys.size(); ++j) m_keys[j] = Cipher_HexValue(m_digest.substr(2 * j, 2));
    }

    CInstance* m_self;
    CInstance* m_other;
    int m_direction;
    std::string m_digest;  // the key digest text, 288 digits
    std::string m_second;  // the digest of its first half, the seed of the next renewal
    std::vector<int64_t> m_keys;
    double m_k = 128;
    int64_t m_count = 1;
    size_t m_index = 0;
};

// Loads the input; a missing or unreadable file gives no buffer (buffer_load reports it).
CValueHolder Cipher_Load(CInstance* self, CInstance* other, const RValue* path)
{
    return Game_Builtin<"buffer_load">(self, other, {path});
}

// Runs transform over every byte of the input, in place, and saves the result.
template <class F>
bool Cipher_File(CInstance* self, CInstance* other, int argc, RValue** args, F&& transform)
{
    const RValue* input = Game_Arg(argc, args, 0);
    const std::string output = Game_Text(Game_Arg(argc, args, 1));
    if (!Cipher_OutputAllowed(self, other, output)) return false;
    const CValueHolder buf = Cipher_Load(self, other, input);
    IBuffer* b = Cipher_Buffer(buf);
    if (!b) return false;
    uint8_t* data = b->Data();
    for (int32_t p = 0; p < b->Size(); ++p) data[p] = transform(data[p]);
    const bool saved = Cipher_Save(b, output);
    Cipher_Delete(self, other, buf);
    return saved;
}
}  // namespace

// A fixed rotation by 128, its own inverse.
void qbs_Script_fast_file_crypt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_fast_file_crypt");
    frame.SetLine(1);
    const bool ok = Cipher_File(self, other, argc, args, [](uint8_t b) { return uint8_t((b + 128) % 256); });
    Game_Return(result, ok ? 1 : 0);
}

// A rotation by a running key from 128, one up a byte with mode 1 and one down with any other
// mode, so that each direction undoes the other.
void qbs_Script_fast_file_encrypt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_fast_file_encrypt");
    frame.SetLine(1);
    const int d = Game_Eq(Game_Arg(argc, args, 2), 1) ? 1 : -1;
    int k = 128;
    frame.SetLine(2);
    const bool ok = Cipher_File(self, other, argc, args, [&](uint8_t b) {
        const uint8_t v = uint8_t((b + k) % 256);
        k += d;
        if (k > 255)
            k = 1;
        else if (k < 1)
            k = 255;
        return v;
    });
    Game_Return(result, ok ? 1 : 0);
}

void qbs_Script_fast_file_key_crypt(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args)
{
    CStackFrameScope frame("qbs_Script_fast_file_key_crypt");
    frame.SetLine(1);
    const bool encipher = Game_Eq(Game_Arg(argc, args, 2), 1);
    CCipherKeyed cipher(self, other, Game_Text(Game_Arg(argc, args, 3)), encipher);
    frame.SetLine(2);
    const bool ok = Cipher_File(self, other, argc, args, [&](uint8_t b) { return cipher.Next(b); });
    Game_Return(result, ok ? 1 : 0);
}

// Mode 1 compresses and then enciphers; mode 0 deciphers and then inflates. Other modes are
// refused: enciphering in the deciphering direction would write a file no mode restores.
void qbs_Script_fast_file_key_crypt_compress(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args)
{
    CStackFrameScope frame("qbs_Script_fast_file_key_crypt_compress");
    Game_Return(result, 0);
    const RValue* mode = Game_Arg(argc, args, 2);
    const bool compress = Game_Eq(mode, 1);
    if (!compress && !Game_Eq(mode, 0)) return;
    const std::string output = Game_Text(Game_Arg(argc, args, 1));
    if (!Cipher_OutputAllowed(self, other, output)) return;
    frame.SetLine(1);
    CCipherKeyed cipher(self, other, Game_Text(Game_Arg(argc, args, 3)), compress);

    frame.SetLine(2);
    CValueHolder buf = Cipher_Load(self, other, Game_Arg(argc, args, 0));
    if (compress && Cipher_Buffer(buf)) {
        const CValueHolder plain = buf;
        const CValueHolder size = Game_Builtin<"buffer_get_size">(self, other, {plain});
        buf = Game_Builtin<"buffer_compress">(self, other, {plain, 0, size});
        Cipher_Delete(self, other, plain);
    }
    IBuffer* b = Cipher_Buffer(buf);
    if (!b) return;

    frame.SetLine(3);
    uint8_t* data = b->Data();
    for (int32_t p = 0; p < b->Size(); ++p) data[p] = cipher.Next(data[p]);

    frame.SetLine(4);
    bool saved = false;
    if (compress) {
        saved = Cipher_Save(b, output);
    } else {
        // A wrong key or a file of another kind does not inflate: nothing is written.
        const CValueHolder out = Game_Builtin<"buffer_decompress">(self, other, {buf});
        saved = Cipher_Save(Cipher_Buffer(out), output);
        Cipher_Delete(self, other, out);
    }
    Cipher_Delete(self, other, buf);
    frame.SetLine(5);
    Game_Return(result, saved ? 1 : 0);
}

void qbs_Script_hex_to_dec_fast(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_hex_to_dec_fast");
    frame.SetLine(1);
    const int64_t r = Cipher_HexValue(Game_Text(Game_Arg(argc, args, 0)));
    if (!result) return;
    RValue_Free(result);
    result->m_i64 = r;
    result->m_flags = 0;
    result->m_kind = VALUE_INT64;
}
