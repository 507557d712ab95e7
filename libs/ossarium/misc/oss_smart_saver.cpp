#include "misc/oss_smart_saver.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "oss_internal.h"

namespace {

constexpr int kLabelSize = 256;
char gSmartMarker;

std::string formatLabel(const char* format, va_list args)
{
    char text[kLabelSize];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return text;
}

std::string numberLabel(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// SmartField

SmartField::SmartField(const char* plusFormat, ...)
{
    va_list args;
    va_start(args, plusFormat);
    plus = formatLabel(plusFormat, args);
    va_end(args);
}

SmartField::SmartField(int plusLabel) : plus(numberLabel(plusLabel)) {}

SmartField SmartField::minusLabel(int label)
{
    SmartField field;
    field.minus = numberLabel(label);
    return field;
}

SmartField SmartField::minusFormat(const char* format, ...)
{
    SmartField field;
    va_list args;
    va_start(args, format);
    field.minus = formatLabel(format, args);
    va_end(args);
    return field;
}

SmartField SmartField::distance(int minusLabel, int plusLabel)
{
    SmartField field;
    field.minus = numberLabel(minusLabel);
    field.plus = numberLabel(plusLabel);
    return field;
}

SmartField SmartField::distanceFormat(const char* minusLabel, const char* plusFormat, ...)
{
    SmartField field;
    field.minus = minusLabel ? minusLabel : "";
    va_list args;
    va_start(args, plusFormat);
    field.plus = formatLabel(plusFormat, args);
    va_end(args);
    return field;
}

SmartField SmartField::fromConstant(int constant)
{
    SmartField field;
    field.constant = constant;
    return field;
}

// ---------------------------------------------------------------------------
// OssSmartSaver

OssSmartSaver::OssSmartSaver(OssFactory* factory, OssWrapper<OssSaver>* owner, int blockSize)
    : MemSaver(factory, owner, blockSize)
{
}

const void* OssSmartSaver::marker()
{
    return &gSmartMarker;
}

bool OssSmartSaver::flushFull()
{
    return MemSaver::flushFull();
}

int OssSmartSaver::position() const
{
    return int(outputSize());
}

void OssSmartSaver::addLabel(int position, std::string name)
{
    mLabels.push_back(Label{position, std::move(name)});
}

void OssSmartSaver::label(int number)
{
    addLabel(position(), numberLabel(number));
}

void OssSmartSaver::label(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    addLabel(position(), formatLabel(format, args));
    va_end(args);
}

void OssSmartSaver::labelAt(int at, int number)
{
    addLabel(at, numberLabel(number));
}

void OssSmartSaver::labelAt(int at, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    addLabel(at, formatLabel(format, args));
    va_end(args);
}

void OssSmartSaver::writeField(const SmartField& field)
{
    writeField(std::span<const SmartField>(&field, 1));
}

void OssSmartSaver::writeField(std::span<const SmartField> fields)
{
    if (fields.empty())
        return;
    mPending.push_back(Pending{position(), std::vector<SmartField>(fields.begin(), fields.end())});
    if (fields[0].width == 16)
        write16(0);
    else if (fields[0].width == 32)
        write32(0);
}

bool OssSmartSaver::patch(int at, const void* data, int count)
{
    if (storeAt(at, data, count))
        return true;
    setError(OSS_INVALID_ARGUMENT);
    return false;
}

bool OssSmartSaver::patch32(int at, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return patch(at, bytes, 4);
}

const OssSmartSaver::Label* OssSmartSaver::findLabel(const std::string& name) const
{
    const auto found = std::lower_bound(mLabels.begin(), mLabels.end(), name,
                                        [](const Label& l, const std::string& n) { return l.name < n; });
    if (found == mLabels.end() || found->name != name)
        return nullptr;
    return &*found;
}

bool OssSmartSaver::resolveFields()
{
    const bool bigEndian = optionInt("endian") != 0;
    std::sort(mLabels.begin(), mLabels.end(),
              [](const Label& a, const Label& b) { return a.name < b.name; });
    bool missing = false;
    for (const Pending& item : mPending) {
        uint32_t sum = 0;
        for (const SmartField& field : item.fields) {
            if (!field.plus.empty()) {
                const Label* const label = findLabel(field.plus);
                if (label)
                    sum += uint32_t(label->position);
                else
                    missing = true;
            }
            if (!field.minus.empty()) {
                const Label* const label = findLabel(field.minus);
                if (label)
                    sum -= uint32_t(label->position);
                else
                    missing = true;
            }
            sum += uint32_t(field.constant);
        }
        const int width = item.fields[0].width;
        uint8_t bytes[4];
        int count = 0;
        if (width == 16) {
            count = 2;
            bytes[0] = uint8_t(sum);
            bytes[1] = uint8_t(sum >> 8);
        } else if (width == 32) {
            count = 4;
            for (int i = 0; i < 4; ++i)
                bytes[i] = uint8_t(sum >> (8 * i));
        }
        if (bigEndian)
            std::reverse(bytes, bytes + count);
        storeAt(item.position, bytes, count);
    }
    return !missing;
}

bool OssSmartSaver::flushAll()
{
    const bool resolved = resolveFields();
    mPending.clear();
    mLabels.clear();
    const bool written = MemSaver::flushAll();
    // A missing label still lets the file be written, with that label as 0.
    if (!resolved)
        setError(OSS_INVALID_ARGUMENT);
    return written && resolved;
}

// ---------------------------------------------------------------------------
// SmartFactory

SmartFactory::SmartFactory(const char* prefix, const char* baseFolder, char separator,
                           int blockSize)
    : OssFactory(prefix, baseFolder, separator), mBlockSize(blockSize)
{
}

OssSaver* SmartFactory::createSaver(OssWrapper<OssSaver>* owner)
{
    return new OssSmartSaver(this, owner, mBlockSize);
}

// ---------------------------------------------------------------------------
// SmartSaver

SmartSaver::SmartSaver(const char* name, int flag)
{
    ossInit();
    if (name)
        open(name, flag);
}

bool SmartSaver::open(const char* name, int flag)
{
    mSmart = nullptr;
    if (!Saver::open(name, flag))
        return false;
    for (OssBase* stream = mStream; stream; stream = stream->inner()) {
        if (stream->typeId() == OssSmartSaver::marker()) {
            mSmart = static_cast<OssSmartSaver*>(stream);
            return true;
        }
    }
    OssSmartSaver* const smart = new OssSmartSaver(nullptr, this, ossSmartBlockSize());
    smart->open("");
    smart->setInner(mStream);
    mStream = smart;
    mSmart = smart;
    return smart->error() == OSS_OK;
}

void SmartSaver::label(const char* format, ...)
{
    if (!mSmart)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatLabel(format, args);
    va_end(args);
    mSmart->label("%s", text.c_str());
}

void SmartSaver::writeField(const SmartField& field)
{
    if (mSmart)
        mSmart->writeField(field);
}

int SmartSaver::position() const
{
    return mSmart ? mSmart->position() : 0;
}

bool SmartSaver::patch(int at, const void* data, int count)
{
    return mSmart && mSmart->patch(at, data, count);
}

bool SmartSaver::patch32(int at, uint32_t value)
{
    return mSmart && mSmart->patch32(at, value);
}
