#pragma once
// The log codes ("GEC:%d") the module signature check and the player module binder write.

enum ModuleLogCode
{
    ModuleFileUnreadable = 100, // a signature or module file cannot be read (with the system error)
    ModuleSignerKeyUnusable = 105, // the signature file holds no usable signer key
    ModuleCheckEmptyName = 107,    // the signature check was given no file name
    ModuleLoaderEmptyName = 108,   // the player mode names no module
    ModuleNoSignature = 109,       // no signature file beside the module
    ModuleBadSignature = 111,      // the file is not what the signer signed
    ModuleKeyNotTrusted = 113,     // the signer's key is not in the trust list
    ModuleNotLoadable = 114,       // the check failed: the module is not loaded (with the file)
};
