// Written by scripts/tables from tools/tables/hyperbolic.py. Do not edit.
#pragma once

namespace qox::vm {

// tanh x in powers of x: below 1/8, on each quarter of a binade from there to 10, and beyond.
alignas(16) inline constexpr double kTanhPieces[27][7] = {
    {0.0, 0x1.000000006a31dp+0, -0x1.defde92c4f79bp-25, -0x1.5553f7294f0ddp-2, -0x1.76cbdcccdb701p-13,
     0x1.16be24561fb19p-3, -0x1.45bc4a4eaa3afp-6},
    {-0x1.8277761c5af2ep-25, 0x1.0000263167a05p+0, -0x1.9ebcedd85b175p-15, -0x1.54b886e7a59b5p-2,
     -0x1.1dfa6bc24a233p-8, 0x1.388afbdcfeabfp-3, -0x1.8ac02c389f5d2p-5},
    {-0x1.5ee4aeab150b3p-23, 0x1.000071c7b00dp+0, -0x1.fbaf866f33dacp-14, -0x1.54190a911ebafp-2,
     -0x1.dd05899f3b77cp-8, 0x1.47d67707ac6fcp-3, -0x1.cc38eee99dea1p-5},
    {-0x1.dfcfaba355c0cp-22, 0x1.0001092484378p+0, -0x1.f92e7627c7ce6p-13, -0x1.533a129013964p-2,
     -0x1.5df766a0d45ddp-7, 0x1.56b86f8c35e6ep-3, -0x1.00a7871bec4fcp-4},
    {-0x1.072ab1f9fc0bp-20, 0x1.0001fe0ab01cdp+0, -0x1.ab4dd13edc143p-12, -0x1.522fd500ba93cp-2,
     -0x1.d03826f59563ep-7, 0x1.63cfcd56bc2cp-3, -0x1.14ae177fcb76p-4},
    {-0x1.1ee4c3a3f099dp-19, 0x1.0003c48ffa1aep+0, -0x1.6078bc437f4abp-11, -0x1.50c55795605a2p-2,
     -0x1.2acadb30c838ap-6, 0x1.70ebfeac3c8dfp-3, -0x1.25e5ac91a6e05p-4},
    {-0x1.b1741999d731ap-20, 0x1.00033ac49fda4p+0, -0x1.4596445575492p-11, -0x1.50eeb149d7d77p-2,
     -0x1.26fa7f7b9ebb2p-6, 0x1.70b17646feb9ep-3, -0x1.260f9fb5d25e5p-4},
    {0x1.03629472af61p-16, 0x1.ffe3555c0422ep-1, 0x1.293c4a2d547a3p-10, -0x1.573797d030bf5p-2,
     -0x1.8377f434e94e1p-8, 0x1.56a22dfb1956fp-3, -0x1.0f2c561ebbbc4p-4},
    {0x1.6ea0a94d91061p-14, 0x1.ff634b862e458p-1, 0x1.b4e4093561285p-8, -0x1.6859b25a2cc12p-2,
     0x1.72077ccf223b5p-6, 0x1.218dead866f0ap-3, -0x1.cdca02f607cabp-5},
    {0x1.de47adcf8e954p-12, 0x1.fd35dc761b30ap-1, 0x1.bca9498cae95dp-6, -0x1.9e4587a34ee1p-2,
     0x1.951d236dd8b3cp-4, 0x1.510294193c0bp-4, -0x1.313da7a290ee8p-5},
    {0x1.08aced98b09ddp-9, 0x1.f599ee0f199cfp-1, 0x1.60dfb91d5b80bp-4, -0x1.0f4620c2e359ep-1,
     0x1.fda72ed0ac15cp-3, -0x1.c07d99bda6b41p-7, -0x1.7c5c18d18e1bfp-7},
    {0x1.5d56cdd37b478p-8, 0x1.e81179cc92752p-1, 0x1.64cabbeb500eep-3, -0x1.5f8812d42e602p-1,
     0x1.9fd186847a1a4p-2, -0x1.911f82287a611p-4, 0x1.da08ca2be18c2p-8},
    {0x1.37cf75d3a6074p-7, 0x1.d94fd976ebcdap-1, 0x1.072efa8647943p-2, -0x1.a091a396172e5p-1,
     0x1.081a21f38b452p-1, -0x1.30437489f68b8p-3, 0x1.162eb09f3ade5p-6},
    {0x1.4befae0bacf16p-7, 0x1.d6efeefad09d3p-1, 0x1.1566fc1b92a45p-2, -0x1.ab8e2b6d8965bp-1,
     0x1.116f42a1b00fap-1, -0x1.40e3ece1cab9ep-3, 0x1.2e8c72958bf4bp-6},
    {-0x1.557ccf0759606p-6, 0x1.10d462b886c06p+0, -0x1.097884095f5ap-6, -0x1.1101a2210d5ep-1,
     0x1.6bae30bca2cf2p-2, -0x1.99aa41d651d3p-4, 0x1.67766b1555645p-7},
    {-0x1.90d18c2a79ee5p-4, 0x1.5f89a9892ba31p+0, -0x1.0e97468c635dap-1, -0x1.3c1eaa9d75b9p-4,
     0x1.02e55532ab1a2p-3, -0x1.3d3118167b16cp-5, 0x1.0da2f3c463512p-8},
    {-0x1.8bf0e8b0bbc64p-3, 0x1.b3a983f51bfap+0, -0x1.00178a1f2e54cp+0, 0x1.2378fa370cc64p-2,
     -0x1.e8e7e7e5e301cp-6, -0x1.6010735d74838p-9, 0x1.5399ab56d236bp-11},
    {-0x1.20e6d3ca633cfp-2, 0x1.f769ce13c3b2cp+0, -0x1.545edfb552d0ap+0, 0x1.01c112b92a0c4p-1,
     -0x1.c9c92dbfef407p-4, 0x1.c0f97dbe22de4p-7, -0x1.79ac4074d9246p-11},
    {-0x1.c785c02070dc3p-3, 0x1.d4990a84fe02fp+0, -0x1.335d768af5cacp+0, 0x1.c0d8571b4aef7p-2,
     -0x1.7e2ae825ae43bp-4, 0x1.65a6c779cb0a4p-7, -0x1.1df85b6b52aafp-11},
    {-0x1.88eb4599c49d3p-8, 0x1.65eef099fab1ep+0, -0x1.ae387b1dbc139p-1, 0x1.1c7ef4b1295b4p-2,
     -0x1.b264920f6158dp-5, 0x1.696eaff7e7ba9p-8, -0x1.fe419f5f081bep-13},
    {0x1.050851178afdcp-2, 0x1.e60af482c47c9p-1, -0x1.094367dab316dp-1, 0x1.3c1642bf60268p-3,
     -0x1.b006d38a182fap-6, 0x1.4016075952827p-9, -0x1.90ae25db888f7p-14},
    {0x1.27e7f04cf0b89p-1, 0x1.e48c9bd806024p-2, -0x1.cd117f5adc8bcp-3, 0x1.db35e6088e92p-5,
     -0x1.1713c6bef39b5p-7, 0x1.6173359534bc6p-11, -0x1.787631e81f43ap-16},
    {0x1.ad454370cbc32p-1, 0x1.3c692cbb02eebp-3, -0x1.fe290371c3031p-5, 0x1.bb186fc8c7ed4p-7,
     -0x1.b4ac23822a456p-10, 0x1.ce6b38a5afb63p-14, -0x1.9aa9fe0fe07a9p-19},
    {0x1.e4b3bd725cbfbp-1, 0x1.6aa8e697c6f32p-5, -0x1.f9eb75ccbe9ccp-7, 0x1.7b0b395967642p-9,
     -0x1.416e5f8f29d22p-12, 0x1.244ba0094ce42p-16, -0x1.bd11eea3ecb48p-22},
    {0x1.f7f1cd0cede6fp-1, 0x1.799c9485fb49ep-7, -0x1.cfa69d1e972e4p-9, 0x1.312e8dd8bde09p-11,
     -0x1.c6050080b468ep-15, 0x1.69afbaf47bee2p-19, -0x1.e1ef8388e11fp-25},
    {0x1.fec312764aa67p-1, 0x1.8b44a9f798b0ep-10, -0x1.9c22d2e0b62a3p-12, 0x1.cba89167d11cap-15,
     -0x1.2113609b1cfep-18, 0x1.84a862529b1b2p-23, -0x1.b4417d9a939c3p-29},
    {0x1p+0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
};

// (tanh x - x)/x^3 in powers of x^2, for |x| <= 1/8.
alignas(16) inline constexpr double kTanhTail[6] = {
    -0x1.5555555555552p-2, 0x1.111111110f30dp-3, -0x1.ba1ba1adf2e0dp-5, 0x1.664f36632df87p-6,
    -0x1.22608a41448f7p-7, 0x1.cca9d29486749p-9,
};

}  // namespace qox::vm
