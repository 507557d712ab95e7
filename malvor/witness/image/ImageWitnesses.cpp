#include "malvor/witness/image/ImageWitnesses.h"

#include "malvor/Malvor.h"
#include "malvor/witness/image/blur/BlurDetailTextureWitness.h"
#include "malvor/witness/image/convert/ConvertTexturesWitness.h"
#include "malvor/witness/image/convert/ImageColorMatrixWitness.h"
#include "malvor/witness/image/convert/ReplaceImageColorWitness.h"
#include "malvor/witness/image/file/LoadImageWitness.h"
#include "malvor/witness/image/file/SaveTexturesWitness.h"
#include "malvor/witness/image/mipmap/GenerateMipmapsWitness.h"
#include "malvor/witness/image/mipmap/MakeCubeMapWitness.h"
#include "malvor/witness/image/normal/MakeNormalMapWitness.h"

void registerImageWitnesses(Malvor& malvor) {
    using MakeInfo = WitnessInfo (*)(Malvor&);
    static const MakeInfo builders[] = {
        ConvertTexturesWitness::makeInfo,  ReplaceImageColorWitness::makeInfo, ImageColorMatrixWitness::makeInfo,
        GenerateMipmapsWitness::makeInfo,  MakeCubeMapWitness::makeInfo,       BlurDetailTextureWitness::makeInfo,
        MakeNormalMapWitness::makeInfo,    LoadImageWitness::makeInfo,         SaveTexturesWitness::makeInfo,
    };
    for (const MakeInfo build : builders)
        malvor.registerWitness(build(malvor));
}
