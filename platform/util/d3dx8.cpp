/*
 * Makes the utility object; Adopt takes over its first reference, so the count stays one.
 */
#include "platform/util/d3dx8.h"

Ref<D3DX8> CreateD3DX8() { return Ref<D3DX8>::Adopt(new D3DX8()); }
