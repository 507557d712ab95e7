/*
 * Registers every image and texture command with a Malvor instance in one pass. Each command class
 * supplies a static makeInfo that builds its WitnessInfo from the interpreter.
 * registerImageWitnesses calls each makeInfo in table order and passes the result to
 * registerWitness. To add a command, include its header here and add its makeInfo to the table.
 */
#include "malvor/witness/image/ImageWitnesses.h"

#include "malvor/Malvor.h"
#include "malvor/witness/image/adjust/AdjustImageColorWitness.h"
#include "malvor/witness/image/adjust/AdjustImageHSVWitness.h"
#include "malvor/witness/image/adjust/ColorMipmapsWitness.h"
#include "malvor/witness/image/adjust/ConvertGreyToAlphaWitness.h"
#include "malvor/witness/image/normalize/NormalizeDxtBlocksWitness.h"
#include "malvor/witness/image/normalize/NormalizeImageRangeWitness.h"
#include "malvor/witness/image/normalize/NormalizePixelRangeWitness.h"
#include "malvor/witness/image/scale/ScaleTexturesWitness.h"
#include "malvor/witness/image/cache/CacheTexturesWitness.h"
#include "malvor/witness/image/blur/BlurDetailTextureWitness.h"
#include "malvor/witness/image/convert/ConvertTexturesWitness.h"
#include "malvor/witness/image/convert/ImageColorMatrixWitness.h"
#include "malvor/witness/image/convert/ReplaceImageColorWitness.h"
#include "malvor/witness/image/file/LoadImageWitness.h"
#include "malvor/witness/image/file/SaveTexturesWitness.h"
#include "malvor/witness/image/generate/RenderLightToTextureWitness.h"
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"
#include "malvor/witness/image/mipmap/MakeCubeMapWitness.h"
#include "malvor/witness/image/normal/MakeNormalMapWitness.h"
#include "malvor/witness/image/tpage/ArrangeOnTpageWitness.h"
#include "malvor/witness/image/tpage/BoxifyImagesWitness.h"
#include "malvor/witness/image/tpage/CropTBoxesWitness.h"
#include "malvor/witness/image/tpage/ExpandTBoxesWitness.h"
#include "malvor/witness/image/tpage/UniqueImageColorsWitness.h"

// Each call registers all 25 builders again; nothing here checks for an earlier registration, so
// any such check is left to registerWitness.
void registerImageWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    // The table holds plain function pointers, so every entry must match WitnessInfo(Malvor&)
    // exactly. Being static, it is built once and shared by later calls.
    static const MakeInfo builders[] = {
        ConvertTexturesWitness::makeInfo,  ReplaceImageColorWitness::makeInfo, ImageColorMatrixWitness::makeInfo,
        GenerateMipmapsWitness::makeInfo,  MakeCubeMapWitness::makeInfo,       BlurDetailTextureWitness::makeInfo,
        MakeNormalMapWitness::makeInfo,    LoadImageWitness::makeInfo,         SaveTexturesWitness::makeInfo,
        ArrangeOnTpageWitness::makeInfo,   ArrangeOnTpageDXTnWitness::makeInfo, BoxifyImagesWitness::makeInfo,
        CropTBoxesWitness::makeInfo,       ExpandTBoxesWitness::makeInfo,       UniqueImageColorsWitness::makeInfo,
        ScaleTexturesWitness::makeInfo,    AdjustImageColorWitness::makeInfo,   AdjustImageHSVWitness::makeInfo,
        ColorMipmapsWitness::makeInfo,     ConvertGreyToAlphaWitness::makeInfo,
        NormalizeDxtBlocksWitness::makeInfo, NormalizeImageRangeWitness::makeInfo,
        NormalizePixelRangeWitness::makeInfo, RenderLightToTextureWitness::makeInfo,
        CacheTexturesWitness::makeInfo,
    };
    // Registration follows array order, from ConvertTextures through CacheTextures, and each
    // builder receives the same interpreter it is registered with.
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
