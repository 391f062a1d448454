#pragma once
// TVdLegacyCryptoRegistry: makes the crypto classes visible to one scripter ("TVDCrypto",
// "TVDAES" with its validated settings and text methods, "TVDSHA2Hash", "TVDSHA3Hash",
// "TVDJWT"), in that order. It fills the LegacyCrypto slot of the script registry's families.

class TdiCustomScripter;

class TVdLegacyCryptoRegistry {
public:
    TVdLegacyCryptoRegistry() = delete;

    static void RegisterTo(TdiCustomScripter *scripter);
};
