#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Ties a drag's payload to the process that built it.
struct TypedDragHeader {
    uint32_t processId = 0;

    static TypedDragHeader current();
};

// Writes and reads one element as three little-endian 32-bit words, copied unchanged.
template <class T>
struct TypedDragTraits {
    static_assert(sizeof(T) == 12 && std::is_trivially_copyable_v<T>, "a typed-drag element is three 32-bit words");
    static constexpr int size = 12;

    static void write(const T& element, unsigned char* out) {
        uint32_t words[3];
        std::memcpy(words, &element, sizeof words);
        for (int i = 0; i < 3; ++i)
            writeWord(words[i], out + 4 * i);
    }
    static T read(const unsigned char* in) {
        uint32_t words[3];
        for (int i = 0; i < 3; ++i)
            words[i] = readWord(in + 4 * i);
        T element;
        std::memcpy(&element, words, sizeof words);
        return element;
    }
    static void writeWord(uint32_t word, unsigned char* out) {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(word >> (8 * i));
    }
    static uint32_t readWord(const unsigned char* in) {
        return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    }
};

// Drag data holding a list of fixed-size elements under a format name unique to T,
// behind a header with the sender's process id.
template <class T, class Header = TypedDragHeader, class Traits = TypedDragTraits<T>>
class TypedDrag : public QMimeData {
public:
    static QString formatName() {
        return QStringLiteral("vesklib::TypedDrag<") + QLatin1String(typeid(T).name()) + QStringLiteral(", ") +
               QLatin1String(typeid(Header).name()) + QStringLiteral(", ") + QLatin1String(typeid(Traits).name()) +
               QStringLiteral(">");
    }

    template <class Iterator>
    TypedDrag(Iterator first, Iterator last, const Header& header) {
        const auto count = static_cast<int>(std::distance(first, last));
        QByteArray bytes(4 + Traits::size * count, Qt::Uninitialized);
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        TypedDragTraits<T>::writeWord(header.processId, out);
        out += 4;
        for (; first != last; ++first, out += Traits::size)
            Traits::write(*first, out);
        setData(formatName(), bytes);
    }
};

// Fills out with the elements of a typed drag from the expected process; false for data
// of another format, shorter than the header, or from another process.
template <class T, class Header = TypedDragHeader, class Traits = TypedDragTraits<T>>
bool decodeTypedDrag(const QMimeData* source, std::vector<T>& out, const Header& expected) {
    out.clear();
    if (!source)
        return false;
    const QByteArray bytes = source->data(TypedDrag<T, Header, Traits>::formatName());
    if (bytes.size() < 4)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (TypedDragTraits<T>::readWord(in) != expected.processId)
        return false;
    const qsizetype count = (bytes.size() - 4) / Traits::size;
    for (qsizetype i = 0; i < count; ++i)
        out.push_back(Traits::read(in + 4 + Traits::size * i));
    return true;
}

// True when the drag decodes to exactly one element, given in element.
template <class T, class Header = TypedDragHeader, class Traits = TypedDragTraits<T>>
bool decodeSingle(const QMimeData* source, T& element, const Header& expected) {
    std::vector<T> elements;
    if (!decodeTypedDrag<T, Header, Traits>(source, elements, expected) || elements.size() != 1)
        return false;
    element = elements.front();
    return true;
}
