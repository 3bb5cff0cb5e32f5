#include "runtime/SoftMaths.h"

#include <cstring>

#include "runtime/Wide128.h"

namespace evalcalc::soft {
namespace {

constexpr std::uint64_t kLow64 = ~std::uint64_t{0};
constexpr std::uint16_t kNaNSignExponent = 0xFFFF;
constexpr std::uint64_t kDefaultNaNSignificand = 0xC000000000000000ULL;
constexpr std::uint64_t kQuietBitExtended = 0x4000000000000000ULL;
constexpr std::uint64_t kDefaultNaNDouble = 0xFFF8000000000000ULL;
constexpr std::uint64_t kQuietBitDouble = 0x0008000000000000ULL;
constexpr std::uint64_t kInfinityDouble = 0x7FF0000000000000ULL;

// A binary floating value with a 128-bit significand: m * 2^(e - 127), m
// normalized (bit 127 set) or 0. Operations truncate, so a chain of them
// keeps about 120 correct bits, which leaves the final rounding to 64 or 53
// bits in doubt only when the exact value lies within about 2^-56 of the
// midpoint between two neighbours.
struct Wide {
    U128 m = 0;
    int e = 0;
    bool negative = false;
};

struct WideConstant {
    std::uint64_t high;
    std::uint64_t low;
    int e;
};

constexpr Wide Make(WideConstant c) {
    return Wide{(U128{c.high} << 64) | c.low, c.e, false};
}

// All constants below were printed once by a short mpmath script at 17400
// bits of working precision (2/pi) and 400 bits (the rest), each rounded to
// nearest at 128 bits; 2/pi is truncated, word by word.
constexpr Wide kHalfPi = Make({0xC90FDAA22168C234ULL, 0xC4C6628B80DC1CD1ULL, 0});
constexpr Wide kLn2 = Make({0xB17217F7D1CF79ABULL, 0xC9E3B39803F2F6AFULL, -1});
// ln 2 cut after 48 bits, so that k times it is exact for any |k| < 2^16,
// and the rest of ln 2 below it.
constexpr Wide kLn2High = Make({0xB17217F7D1CF0000ULL, 0x0000000000000000ULL, -1});
constexpr Wide kLn2Low = Make({0xF35793C7673007E5ULL, 0xED5E81E6864CE531ULL, -50});
constexpr Wide kInverseLn2 = Make({0xB8AA3B295C17F0BBULL, 0xBE87FED0691D3E89ULL, 0});
constexpr U128 kSqrt2Significand = (U128{0xB504F333F9DE6484ULL} << 64) | 0x597D89B3754ABE9FULL;
constexpr Wide kOne = Wide{U128{1} << 127, 0, false};
// The x87 logarithm is log2 x times its own ln 2 (ln 2 rounded to 64 bits,
// 0xB17217F7D1CF79AC * 2^-64), and the product is rounded once: that is
// ln x times this ratio, the 64-bit ln 2 over the true one.
constexpr Wide kX87Ln2Ratio = Make({0x8000000000000000ULL, 0x27085236BDD22DFBULL, 0});

// 1/n! for n = 0..35.
constexpr WideConstant kInverseFactorials[] = {
    {0x8000000000000000ULL, 0x0000000000000000ULL, 0},     // 1/0!
    {0x8000000000000000ULL, 0x0000000000000000ULL, 0},     // 1/1!
    {0x8000000000000000ULL, 0x0000000000000000ULL, -1},    // 1/2!
    {0xAAAAAAAAAAAAAAAAULL, 0xAAAAAAAAAAAAAAABULL, -3},    // 1/3!
    {0xAAAAAAAAAAAAAAAAULL, 0xAAAAAAAAAAAAAAABULL, -5},    // 1/4!
    {0x8888888888888888ULL, 0x8888888888888889ULL, -7},    // 1/5!
    {0xB60B60B60B60B60BULL, 0x60B60B60B60B60B6ULL, -10},   // 1/6!
    {0xD00D00D00D00D00DULL, 0x00D00D00D00D00D0ULL, -13},   // 1/7!
    {0xD00D00D00D00D00DULL, 0x00D00D00D00D00D0ULL, -16},   // 1/8!
    {0xB8EF1D2AB6399C7DULL, 0x560E4472800B8EF2ULL, -19},   // 1/9!
    {0x93F27DBBC4FAE397ULL, 0x780B69F5333C725BULL, -22},   // 1/10!
    {0xD7322B3FAA271C7FULL, 0x3A3F25C1BEE38F10ULL, -26},   // 1/11!
    {0x8F76C77FC6C4BDAAULL, 0x26D4C3D67F425F60ULL, -29},   // 1/12!
    {0xB092309D43684BE5ULL, 0x1C198E91D7B4269EULL, -33},   // 1/13!
    {0xC9CBA54603E4E905ULL, 0xD6F8A2EFD1F27546ULL, -37},   // 1/14!
    {0xD73F9F399DC0F88EULL, 0xC32B58774657F48FULL, -41},   // 1/15!
    {0xD73F9F399DC0F88EULL, 0xC32B58774657F48FULL, -45},   // 1/16!
    {0xCA963B81856A5359ULL, 0x3028CBBB8D7FF53CULL, -49},   // 1/17!
    {0xB413C31DCBECBBDDULL, 0x8024435161554BC3ULL, -53},   // 1/18!
    {0x97A4DA340A0AB926ULL, 0x50F61DBDCB3A5ABFULL, -57},   // 1/19!
    {0xF2A15D201011283DULL, 0x4E5695FC785D5DFFULL, -62},   // 1/20!
    {0xB8DC77B6E7AB8C5FULL, 0x78A37E77372290C2ULL, -66},   // 1/21!
    {0x8671CB6DBFC294A2ULL, 0x86485BF99C763ABCULL, -70},   // 1/22!
    {0xBB0DA098B1C0CECBULL, 0xDC3826EBFB13CC27ULL, -75},   // 1/23!
    {0xF96780CB97ABBE65ULL, 0x25A033E54EC51034ULL, -80},   // 1/24!
    {0x9F9E66E8B2FD46A7ULL, 0x22520CBBB7885C4AULL, -84},   // 1/25!
    {0xC4742FE35272CD1CULL, 0x790285D3580A4A34ULL, -89},   // 1/26!
    {0xE8D58E16E6751905ULL, 0x4D0C78AEA13B9A50ULL, -94},   // 1/27!
    {0x850C5131A842E9B9ULL, 0xE2E28E1AA546A152ULL, -98},   // 1/28!
    {0x92CFCC5A1AC56BD5ULL, 0xF1873BB378948EB3ULL, -103},  // 1/29!
    {0x9C9962823EB07306ULL, 0x56F6A614C4E2BA59ULL, -108},  // 1/30!
    {0xA1A6973C1FADE217ULL, 0x0F7237D35FE1C89EULL, -113},  // 1/31!
    {0xA1A6973C1FADE217ULL, 0x0F7237D35FE1C89EULL, -118},  // 1/32!
    {0x9CC092A6E86A8DA9ULL, 0xC166FFD4BA113EA8ULL, -123},  // 1/33!
    {0x9388118E07EBD09FULL, 0xC515A57CEB5B8644ULL, -128},  // 1/34!
    {0x86E2CE38B6C8F941ULL, 0x9E3FAD3F0311D9D8ULL, -133},  // 1/35!
};

// 1/(2k+1) for k = 0..31.
constexpr WideConstant kInverseOdd[] = {
    {0x8000000000000000ULL, 0x0000000000000000ULL, 0},   // 1/1
    {0xAAAAAAAAAAAAAAAAULL, 0xAAAAAAAAAAAAAAABULL, -2},  // 1/3
    {0xCCCCCCCCCCCCCCCCULL, 0xCCCCCCCCCCCCCCCDULL, -3},  // 1/5
    {0x9249249249249249ULL, 0x2492492492492492ULL, -3},  // 1/7
    {0xE38E38E38E38E38EULL, 0x38E38E38E38E38E4ULL, -4},  // 1/9
    {0xBA2E8BA2E8BA2E8BULL, 0xA2E8BA2E8BA2E8BAULL, -4},  // 1/11
    {0x9D89D89D89D89D89ULL, 0xD89D89D89D89D89EULL, -4},  // 1/13
    {0x8888888888888888ULL, 0x8888888888888889ULL, -4},  // 1/15
    {0xF0F0F0F0F0F0F0F0ULL, 0xF0F0F0F0F0F0F0F1ULL, -5},  // 1/17
    {0xD79435E50D79435EULL, 0x50D79435E50D7943ULL, -5},  // 1/19
    {0xC30C30C30C30C30CULL, 0x30C30C30C30C30C3ULL, -5},  // 1/21
    {0xB21642C8590B2164ULL, 0x2C8590B21642C859ULL, -5},  // 1/23
    {0xA3D70A3D70A3D70AULL, 0x3D70A3D70A3D70A4ULL, -5},  // 1/25
    {0x97B425ED097B425EULL, 0xD097B425ED097B42ULL, -5},  // 1/27
    {0x8D3DCB08D3DCB08DULL, 0x3DCB08D3DCB08D3EULL, -5},  // 1/29
    {0x8421084210842108ULL, 0x4210842108421084ULL, -5},  // 1/31
    {0xF83E0F83E0F83E0FULL, 0x83E0F83E0F83E0F8ULL, -6},  // 1/33
    {0xEA0EA0EA0EA0EA0EULL, 0xA0EA0EA0EA0EA0EAULL, -6},  // 1/35
    {0xDD67C8A60DD67C8AULL, 0x60DD67C8A60DD67DULL, -6},  // 1/37
    {0xD20D20D20D20D20DULL, 0x20D20D20D20D20D2ULL, -6},  // 1/39
    {0xC7CE0C7CE0C7CE0CULL, 0x7CE0C7CE0C7CE0C8ULL, -6},  // 1/41
    {0xBE82FA0BE82FA0BEULL, 0x82FA0BE82FA0BE83ULL, -6},  // 1/43
    {0xB60B60B60B60B60BULL, 0x60B60B60B60B60B6ULL, -6},  // 1/45
    {0xAE4C415C9882B931ULL, 0x0572620AE4C415CAULL, -6},  // 1/47
    {0xA72F05397829CBC1ULL, 0x4E5E0A72F0539783ULL, -6},  // 1/49
    {0xA0A0A0A0A0A0A0A0ULL, 0xA0A0A0A0A0A0A0A1ULL, -6},  // 1/51
    {0x9A90E7D95BC609A9ULL, 0x0E7D95BC609A90E8ULL, -6},  // 1/53
    {0x94F2094F2094F209ULL, 0x4F2094F2094F2095ULL, -6},  // 1/55
    {0x8FB823EE08FB823EULL, 0xE08FB823EE08FB82ULL, -6},  // 1/57
    {0x8AD8F2FBA9386822ULL, 0xB63CBEEA4E1A08AEULL, -6},  // 1/59
    {0x864B8A7DE6D1D608ULL, 0x64B8A7DE6D1D6086ULL, -6},  // 1/61
    {0x8208208208208208ULL, 0x2082082082082082ULL, -6},  // 1/63
};

// atan(k/16) for k = 1..16.
constexpr WideConstant kAtanSixteenths[] = {
    {0xFFAADDB967EF4E36ULL, 0xCB2792DC0E2E0D51ULL, -5},  // atan(1/16)
    {0xFEADD4D5617B6E32ULL, 0xC897989F3E888EF8ULL, -4},  // atan(2/16)
    {0xBDCBDA5E72D81134ULL, 0x7B0B4F881C9C7488ULL, -3},  // atan(3/16)
    {0xFADBAFC96406EB15ULL, 0x6DC79EF5F7A217E6ULL, -3},  // atan(4/16)
    {0x9B13B9B83F5E5E69ULL, 0xC5ABB498D27AF328ULL, -2},  // atan(5/16)
    {0xB7B0CA0F26F78473ULL, 0x8AA32122DCFE4483ULL, -2},  // atan(6/16)
    {0xD327761E611FE5B6ULL, 0x427C95E9001E7136ULL, -2},  // atan(7/16)
    {0xED63382B0DDA7B45ULL, 0x6FE445ECBC3A8D03ULL, -2},  // atan(8/16)
    {0x832BF4A6D9867E2AULL, 0x4B6A09CB61A515C1ULL, -1},  // atan(9/16)
    {0x8F005D5EF7F59F9BULL, 0x5C835E1665C43748ULL, -1},  // atan(10/16)
    {0x9A2F80E671BDDA20ULL, 0x4226F8E2204FF3BDULL, -1},  // atan(11/16)
    {0xA4BC7D1934F70924ULL, 0x19A87F2A457DAC9FULL, -1},  // atan(12/16)
    {0xAEAC4C38B4D8C080ULL, 0x14725E2F3E52070AULL, -1},  // atan(13/16)
    {0xB8053E2BC2319E73ULL, 0xCB2DA55210A4443DULL, -1},  // atan(14/16)
    {0xC0CE85B8AC526640ULL, 0x89DD62C46E92FA25ULL, -1},  // atan(15/16)
    {0xC90FDAA22168C234ULL, 0xC4C6628B80DC1CD1ULL, -1},  // atan(16/16)
};

// The bits of 2/pi after the point, 64 to a word, most significant first:
// enough for the reduction of any finite 80-bit argument (the largest one
// reads the window of 320 bits that starts at bit 16319).
constexpr std::uint64_t kTwoOverPi[] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA, 0x6052DD34F8563AEB, 0x7E8A31BB365895B7,
};
constexpr int kTwoOverPiWords = sizeof kTwoOverPi / sizeof kTwoOverPi[0];

int LeadingZeros(U128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) {
        return __builtin_clzll(high);
    }
    return 64 + __builtin_clzll(static_cast<std::uint64_t>(v));
}

Wide Normalized(U128 m, int e, bool negative) {
    if (m == 0) {
        return Wide{0, 0, false};
    }
    const int zeros = LeadingZeros(m);
    return Wide{m << zeros, e - zeros, negative};
}

Wide FromInteger(long long k) {
    const bool negative = k < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(k) : static_cast<unsigned long long>(k);
    return Normalized(U128{magnitude} << 64, 63, negative);
}

Wide Negated(Wide a) {
    if (a.m != 0) {
        a.negative = !a.negative;
    }
    return a;
}

Wide Scaled(Wide a, int powerOfTwo) {
    if (a.m != 0) {
        a.e += powerOfTwo;
    }
    return a;
}

bool MagnitudeBelow(const Wide& a, const Wide& b) {
    if (a.m == 0) {
        return b.m != 0;
    }
    if (b.m == 0) {
        return false;
    }
    return a.e < b.e || (a.e == b.e && a.m < b.m);
}

Wide Add(Wide a, Wide b) {
    if (b.m == 0) {
        return a;
    }
    if (a.m == 0) {
        return b;
    }
    if (MagnitudeBelow(a, b)) {
        const Wide t = a;
        a = b;
        b = t;
    }
    const int distance = a.e - b.e;
    const U128 aligned = distance >= 128 ? 0 : b.m >> distance;
    if (a.negative == b.negative) {
        const U128 sum = a.m + aligned;
        if (sum < a.m) {
            return Wide{(sum >> 1) | (U128{1} << 127), a.e + 1, a.negative};
        }
        return Wide{sum, a.e, a.negative};
    }
    return Normalized(a.m - aligned, a.e, a.negative);
}

Wide Subtract(Wide a, Wide b) {
    return Add(a, Negated(b));
}

// The top 128 bits of the 256-bit product, the lowest partial product left
// out but its carry kept.
Wide Multiply(const Wide& a, const Wide& b) {
    if (a.m == 0 || b.m == 0) {
        return Wide{0, 0, false};
    }
    const auto ah = static_cast<std::uint64_t>(a.m >> 64);
    const auto al = static_cast<std::uint64_t>(a.m);
    const auto bh = static_cast<std::uint64_t>(b.m >> 64);
    const auto bl = static_cast<std::uint64_t>(b.m);
    const U128 hh = FullProduct(ah, bh);
    const U128 hl = FullProduct(ah, bl);
    const U128 lh = FullProduct(al, bh);
    const U128 ll = FullProduct(al, bl);
    const U128 middle = (hl & kLow64) + (lh & kLow64) + (ll >> 64);
    U128 top = hh + (hl >> 64) + (lh >> 64) + (middle >> 64);
    const bool negative = a.negative != b.negative;
    if ((top >> 127) != 0) {
        return Wide{top, a.e + b.e + 1, negative};
    }
    top = (top << 1) | ((middle >> 63) & 1);
    return Wide{top, a.e + b.e, negative};
}

// 1/b from a 64-bit integer quotient and one Newton step.
Wide Reciprocal(const Wide& b) {
    const auto top = static_cast<std::uint64_t>(b.m >> 64);
    const U128 guess = ~U128{0} / top;
    Wide y = Normalized(guess, 62 - b.e, b.negative);
    const Wide two = Scaled(kOne, 1);
    const Wide product = Multiply(b, y);
    y = Multiply(y, Subtract(two, product));
    return y;
}

Wide Divide(const Wide& a, const Wide& b) {
    return Multiply(a, Reciprocal(b));
}

// m / 2^shift rounded to nearest, ties to even, for shift >= 1.
U128 RoundedShift(U128 m, int shift) {
    if (shift > 128) {
        return 0;
    }
    if (shift == 128) {
        return m > (U128{1} << 127) ? 1 : 0;
    }
    const U128 kept = m >> shift;
    const U128 rest = m & ((U128{1} << shift) - 1);
    const U128 half = U128{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        return kept + 1;
    }
    return kept;
}

// The nearest integer of a value of magnitude below 2^62.
long long NearestInteger(const Wide& a) {
    if (a.m == 0 || a.e < -2) {
        return 0;
    }
    const auto magnitude = static_cast<long long>(RoundedShift(a.m, 127 - a.e));
    return a.negative ? -magnitude : magnitude;
}

Extended80 DefaultNaN() {
    return Extended80{kDefaultNaNSignificand, kNaNSignExponent};
}

// glibc's logl answers a negative argument, and its sinl, cosl and tanl an
// unnormal, with the default NaN's sign cleared.
Extended80 PositiveDefaultNaN() {
    return Extended80{kDefaultNaNSignificand, 0x7FFF};
}

// Rounds to the x87 format: 64 significant bits, ties to even, gradual
// underflow to the denormals of exponent field 0, and infinity beyond the
// largest finite value.
Extended80 ToExtended(const Wide& w) {
    const std::uint16_t sign = w.negative ? 0x8000 : 0;
    if (w.m == 0) {
        return Extended80{0, sign};
    }
    long long biased = static_cast<long long>(w.e) + 16383;
    if (biased >= 1) {
        U128 significand = RoundedShift(w.m, 64);
        if ((significand >> 64) != 0) {
            significand >>= 1;
            ++biased;
        }
        if (biased >= 0x7FFF) {
            return Extended80{0x8000000000000000ULL, static_cast<std::uint16_t>(sign | 0x7FFF)};
        }
        return Extended80{static_cast<std::uint64_t>(significand),
                          static_cast<std::uint16_t>(sign | biased)};
    }
    const long long shift = 64 + 1 - biased;
    const auto significand =
        static_cast<std::uint64_t>(RoundedShift(w.m, shift > 200 ? 200 : static_cast<int>(shift)));
    // A denormal that rounds up to 2^63 is the smallest normal number.
    const std::uint16_t exponent = (significand >> 63) != 0 ? 1 : 0;
    return Extended80{significand, static_cast<std::uint16_t>(sign | exponent)};
}

std::uint64_t BitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double DoubleOf(std::uint64_t bits) {
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Rounds to the 64-bit format, ties to even, with gradual underflow; the
// carry of a rounding that fills the significand flows into the exponent
// field, and on into infinity from the largest finite value.
double ToDouble(const Wide& w) {
    const std::uint64_t sign = w.negative ? 0x8000000000000000ULL : 0;
    if (w.m == 0) {
        return DoubleOf(sign);
    }
    const long long biased = static_cast<long long>(w.e) + 1023;
    if (biased >= 2047) {
        return DoubleOf(sign | kInfinityDouble);
    }
    if (biased >= 1) {
        const auto significand = static_cast<std::uint64_t>(RoundedShift(w.m, 75));
        std::uint64_t bits = (static_cast<std::uint64_t>(biased - 1) << 52) + significand;
        if (bits >= kInfinityDouble) {
            bits = kInfinityDouble;
        }
        return DoubleOf(sign | bits);
    }
    const long long shift = 75 + 1 - biased;
    const auto significand =
        static_cast<std::uint64_t>(RoundedShift(w.m, shift > 200 ? 200 : static_cast<int>(shift)));
    return DoubleOf(sign | significand);
}

bool IsNegative(Extended80 x) {
    return (x.signExponent & 0x8000) != 0;
}

int BiasedExponent(Extended80 x) {
    return x.signExponent & 0x7FFF;
}

enum class Kind { Zero, Finite, Infinity, NaN, Invalid };

// Pseudo-infinities, pseudo-NaNs and unnormals (a nonzero exponent field
// without the integer bit) are operands the x87 refuses.
Kind KindOf(Extended80 x) {
    const int exponent = BiasedExponent(x);
    const bool integerBit = (x.significand >> 63) != 0;
    if (exponent == 0x7FFF) {
        if (!integerBit) {
            return Kind::Invalid;
        }
        return (x.significand << 1) == 0 ? Kind::Infinity : Kind::NaN;
    }
    if (exponent == 0) {
        return x.significand == 0 ? Kind::Zero : Kind::Finite;
    }
    return integerBit ? Kind::Finite : Kind::Invalid;
}

Extended80 Quieted(Extended80 x) {
    x.significand |= kQuietBitExtended;
    return x;
}

Wide FromExtended(Extended80 x) {
    const int exponent = BiasedExponent(x);
    return Normalized(U128{x.significand} << 64, (exponent == 0 ? 1 : exponent) - 16383,
                      IsNegative(x));
}

Extended80 ExtendedFromDouble(double value) {
    const std::uint64_t bits = BitsOf(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        return Extended80{0x8000000000000000ULL | (fraction << 11),
                          static_cast<std::uint16_t>(sign | 0x7FFF)};
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return Extended80{0, sign};
        }
        const int zeros = __builtin_clzll(fraction);
        // fraction * 2^-1074 with its top bit moved to bit 63
        return Extended80{fraction << zeros,
                          static_cast<std::uint16_t>(sign | (16383 - 1074 + 63 - zeros))};
    }
    return Extended80{0x8000000000000000ULL | (fraction << 11),
                      static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383))};
}

Wide Constant(const WideConstant& c) {
    return Make(c);
}

// Even series sum_k (-1)^k c_k z^k, or with all signs positive, by Horner's
// rule from the last term.
template <int Terms>
Wide Series(const WideConstant* coefficients, int stride, int first, const Wide& z,
            bool alternating) {
    Wide sum = Constant(coefficients[first + stride * (Terms - 1)]);
    for (int k = Terms - 2; k >= 0; --k) {
        const Wide term = Multiply(z, sum);
        const Wide c = Constant(coefficients[first + stride * k]);
        sum = alternating ? Subtract(c, term) : Add(c, term);
    }
    return sum;
}

// sin r and cos r for |r| <= pi/4: 17 terms leave a remainder below 2^-125.
Wide SinKernel(const Wide& r) {
    const Wide z = Multiply(r, r);
    return Multiply(r, Series<17>(kInverseFactorials, 2, 1, z, true));
}

Wide CosKernel(const Wide& r) {
    const Wide z = Multiply(r, r);
    return Series<17>(kInverseFactorials, 2, 0, z, true);
}

std::uint64_t TwoOverPiBits(int first) {
    // bits first .. first+63 after the point (first >= 1)
    const int word = (first - 1) / 64;
    const int shift = (first - 1) % 64;
    const std::uint64_t high = word < kTwoOverPiWords ? kTwoOverPi[word] : 0;
    const std::uint64_t low = word + 1 < kTwoOverPiWords ? kTwoOverPi[word + 1] : 0;
    return shift == 0 ? high : (high << shift) | (low >> (64 - shift));
}

struct Reduced {
    Wide r;
    unsigned quadrant = 0;
};

// x = significand * 2^q, x >= 0.75: the nearest multiple n of pi/2 and
// x - n pi/2, from x * 2/pi computed exactly with a 320-bit window of 2/pi
// (Payne and Hanek). The bits of 2/pi before the window only add multiples
// of 4 to the product; those after it change it by less than 2^-254, which
// leaves more than 130 good bits even for the closest approach of a 64-bit
// argument to a multiple of pi/2.
Reduced ReduceRightAngles(std::uint64_t significand, int q) {
    const int first = q - 1 >= 1 ? q - 1 : 1;
    std::uint64_t window[5];
    for (int j = 0; j < 5; ++j) {
        window[j] = TwoOverPiBits(first + 64 * j);
    }
    // product = significand * window, 384 bits, least significant word first
    std::uint64_t product[6];
    U128 carry = 0;
    for (int j = 4; j >= 0; --j) {
        const U128 t = FullProduct(significand, window[j]) + carry;
        product[4 - j] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    product[5] = static_cast<std::uint64_t>(carry);
    // The binary point lies above bit `point` of the product.
    const int point = first + 319 - q;
    auto bit = [&product](int k) -> unsigned {
        return k < 384 ? static_cast<unsigned>((product[k / 64] >> (k % 64)) & 1) : 0U;
    };
    Reduced result;
    result.quadrant = bit(point) | (bit(point + 1) << 1);
    // The fraction, moved up to fill all 384 bits.
    std::uint64_t fraction[6];
    const int shift = 384 - point;
    const int words = shift / 64;
    const int bits = shift % 64;
    for (int i = 5; i >= 0; --i) {
        const int source = i - words;
        std::uint64_t v = 0;
        if (source >= 0) {
            v = product[source] << bits;
            if (bits != 0 && source >= 1) {
                v |= product[source - 1] >> (64 - bits);
            }
        }
        fraction[i] = v;
    }
    bool negative = false;
    if ((fraction[5] >> 63) != 0) {
        // Half or more: the next multiple is nearer, and the rest is 1 - f.
        ++result.quadrant;
        negative = true;
        unsigned borrowIn = 1;
        for (int i = 0; i < 6; ++i) {
            const std::uint64_t v = ~fraction[i] + borrowIn;
            borrowIn = (borrowIn != 0 && v == 0) ? 1 : 0;
            fraction[i] = v;
        }
    }
    result.quadrant &= 3;
    int top = 5;
    while (top >= 0 && fraction[top] == 0) {
        --top;
    }
    if (top < 0) {
        result.r = Wide{};
        return result;
    }
    const int zeros = __builtin_clzll(fraction[top]);
    // 128 bits from the leading one down
    const std::uint64_t middle = top >= 1 ? fraction[top - 1] : 0;
    const std::uint64_t low = top >= 2 ? fraction[top - 2] : 0;
    U128 m = ((U128{fraction[top]} << 64) | middle) << zeros;
    if (zeros != 0) {
        m |= low >> (64 - zeros);
    }
    // the leading one sits at bit 64*top + 63 - zeros of the 384-bit fraction
    const int leading = 64 * top + 63 - zeros;
    const Wide f = Wide{m, leading - 384, negative};
    result.r = Multiply(f, kHalfPi);
    return result;
}

enum class Trig { Sin, Cos, Tan };

// x finite, nonzero
Wide TrigCore(Extended80 x, Trig which) {
    const bool negative = IsNegative(x);
    Wide r;
    unsigned quadrant = 0;
    const int exponent = BiasedExponent(x);
    if (exponent < 16382 || (exponent == 16382 && x.significand < 0xC000000000000000ULL)) {
        r = FromExtended(x);
        r.negative = false;
    } else {
        const Reduced reduced = ReduceRightAngles(x.significand, exponent - 16383 - 63);
        r = reduced.r;
        quadrant = reduced.quadrant;
    }
    Wide result;
    switch (which) {
        case Trig::Sin:
            result = (quadrant & 1) == 0 ? SinKernel(r) : CosKernel(r);
            if ((quadrant & 2) != 0) {
                result = Negated(result);
            }
            return negative ? Negated(result) : result;
        case Trig::Cos:
            result = (quadrant & 1) == 0 ? CosKernel(r) : SinKernel(r);
            if (quadrant == 1 || quadrant == 2) {
                result = Negated(result);
            }
            return result;
        case Trig::Tan:
        default: {
            const Wide s = SinKernel(r);
            const Wide c = CosKernel(r);
            result = (quadrant & 1) == 0 ? Divide(s, c) : Negated(Divide(c, s));
            return negative ? Negated(result) : result;
        }
    }
}

// atan a for 0 <= a <= 1: atan a = atan(k/16) + atan t with k/16 the
// sixteenth nearest a and t = (a - k/16) / (1 + a k/16), |t| <= 1/32, where
// 14 terms of the series leave less than 2^-130.
Wide AtanUnit(const Wide& a) {
    const long long k = NearestInteger(Scaled(a, 4));
    Wide t = a;
    Wide base;
    if (k > 0) {
        const Wide c = Scaled(FromInteger(k), -4);
        t = Divide(Subtract(a, c), Add(kOne, Multiply(a, c)));
        base = Constant(kAtanSixteenths[k - 1]);
    }
    const Wide z = Multiply(t, t);
    return Add(base, Multiply(t, Series<14>(kInverseOdd, 1, 0, z, true)));
}

// atan of any finite value
Wide AtanCore(Wide a) {
    const bool negative = a.negative;
    a.negative = false;
    Wide result;
    if (a.e >= 1 || (a.e == 0 && a.m > kOne.m)) {
        result = Subtract(kHalfPi, AtanUnit(Reciprocal(a)));
    } else {
        result = AtanUnit(a);
    }
    result.negative = negative && result.m != 0;
    return result;
}

// log x for x > 0: x = 2^e m with sqrt(1/2) <= m < sqrt 2, and
// log m = 2 atanh s with s = (m - 1)/(m + 1), |s| < 0.172, where 26 terms of
// the series leave less than 2^-130.
Wide LogCore(Wide x) {
    int e = x.e;
    Wide m = x;
    m.e = 0;
    if (m.m > kSqrt2Significand) {
        m.e = -1;
        ++e;
    }
    const Wide numerator = Subtract(m, kOne);
    const Wide logE = Multiply(FromInteger(e), kLn2);
    if (numerator.m == 0) {
        return logE;
    }
    const Wide s = Divide(numerator, Add(m, kOne));
    const Wide z = Multiply(s, s);
    const Wide logM = Scaled(Multiply(s, Series<26>(kInverseOdd, 1, 0, z, false)), 1);
    return Add(logE, logM);
}

// exp x for |x| < 2^14: x = k ln 2 + r, |r| <= ln 2 / 2, with k ln 2 taken
// in two parts so that x - k ln2High is exact; 28 terms of the series leave
// less than 2^-125.
Wide ExpCore(const Wide& x) {
    const long long k = NearestInteger(Multiply(x, kInverseLn2));
    const Wide kw = FromInteger(k);
    const Wide r = Subtract(Subtract(x, Multiply(kw, kLn2High)), Multiply(kw, kLn2Low));
    Wide sum = Constant(kInverseFactorials[27]);
    for (int n = 26; n >= 0; --n) {
        sum = Add(Constant(kInverseFactorials[n]), Multiply(r, sum));
    }
    return Scaled(sum, static_cast<int>(k));
}

}  // namespace

namespace {

// Sine, cosine and tangent alike: the special arguments first, as glibc's
// 80-bit functions answer them (the cosine of a zero is 1, the others keep
// the zero and its sign).
Extended80 TrigExtended(Extended80 x, Trig which) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return which == Trig::Cos ? ToExtended(kOne) : x;
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity:
            return DefaultNaN();
        case Kind::Invalid:
            return PositiveDefaultNaN();
        case Kind::Finite:
            break;
    }
    return ToExtended(TrigCore(x, which));
}

}  // namespace

Extended80 SinExtended(Extended80 x) {
    return TrigExtended(x, Trig::Sin);
}

Extended80 CosExtended(Extended80 x) {
    return TrigExtended(x, Trig::Cos);
}

Extended80 TanExtended(Extended80 x) {
    return TrigExtended(x, Trig::Tan);
}

Extended80 AtanExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return x;
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity: {
            Wide result = kHalfPi;
            result.negative = IsNegative(x);
            return ToExtended(result);
        }
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    return ToExtended(AtanCore(FromExtended(x)));
}

Extended80 LogExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return Extended80{0x8000000000000000ULL, 0xFFFF};
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity:
            return IsNegative(x) ? PositiveDefaultNaN() : x;
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    if (IsNegative(x)) {
        return PositiveDefaultNaN();
    }
    return ToExtended(Multiply(LogCore(FromExtended(x)), kX87Ln2Ratio));
}

Extended80 ExpExtended(Extended80 x) {
    switch (KindOf(x)) {
        case Kind::Zero:
            return ToExtended(kOne);
        case Kind::NaN:
            return Quieted(x);
        case Kind::Infinity:
            return IsNegative(x) ? Extended80{0, 0} : x;
        case Kind::Invalid:
            return DefaultNaN();
        case Kind::Finite:
            break;
    }
    // Beyond 2^14 the result is infinite or below half the smallest denormal.
    if (BiasedExponent(x) >= 16383 + 14) {
        return IsNegative(x) ? Extended80{0, 0} : Extended80{0x8000000000000000ULL, 0x7FFF};
    }
    return ToExtended(ExpCore(FromExtended(x)));
}

namespace {

bool IsNaNDouble(std::uint64_t bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFULL) > kInfinityDouble;
}

bool IsInfinityDouble(std::uint64_t bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFULL) == kInfinityDouble;
}

double QuietedDouble(std::uint64_t bits) {
    return DoubleOf(bits | kQuietBitDouble);
}

Wide WideFromDouble(double x) {
    return FromExtended(ExtendedFromDouble(x));
}

double TrigDouble(double x, Trig which) {
    const std::uint64_t bits = BitsOf(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if (IsInfinityDouble(bits)) {
        return DoubleOf(kDefaultNaNDouble);
    }
    if ((bits << 1) == 0) {
        return which == Trig::Cos ? 1.0 : x;
    }
    return ToDouble(TrigCore(ExtendedFromDouble(x), which));
}

}  // namespace

double SinDouble(double x) {
    return TrigDouble(x, Trig::Sin);
}

double CosDouble(double x) {
    return TrigDouble(x, Trig::Cos);
}

double TanDouble(double x) {
    return TrigDouble(x, Trig::Tan);
}

double AtanDouble(double x) {
    const std::uint64_t bits = BitsOf(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if (IsInfinityDouble(bits)) {
        Wide result = kHalfPi;
        result.negative = (bits >> 63) != 0;
        return ToDouble(result);
    }
    if ((bits << 1) == 0) {
        return x;
    }
    return ToDouble(AtanCore(WideFromDouble(x)));
}

double LogDouble(double x) {
    const std::uint64_t bits = BitsOf(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if ((bits << 1) == 0) {
        return DoubleOf(0x8000000000000000ULL | kInfinityDouble);
    }
    if ((bits >> 63) != 0) {
        return DoubleOf(kDefaultNaNDouble);
    }
    if (bits == kInfinityDouble) {
        return x;
    }
    return ToDouble(LogCore(WideFromDouble(x)));
}

double ExpDouble(double x) {
    const std::uint64_t bits = BitsOf(x);
    if (IsNaNDouble(bits)) {
        return QuietedDouble(bits);
    }
    if (IsInfinityDouble(bits)) {
        return (bits >> 63) != 0 ? 0.0 : x;
    }
    // Beyond 2^11 the result is infinite or below half the smallest denormal.
    if (((bits >> 52) & 0x7FF) >= 1023 + 11) {
        return (bits >> 63) != 0 ? 0.0 : DoubleOf(kInfinityDouble);
    }
    return ToDouble(ExpCore(WideFromDouble(x)));
}

namespace {

// 0: not an integer, 1: an odd integer, 2: an even integer (finite y only)
int IntegerKind(std::uint64_t bits) {
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if ((bits << 1) == 0) {
        return 2;
    }
    if (exponent < 1023) {
        return 0;
    }
    if (exponent >= 1023 + 53) {
        return 2;
    }
    const int fractionBits = 1075 - exponent;  // bits below the units bit, 0..52
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    if (fractionBits > 0 && (significand & ((std::uint64_t{1} << fractionBits) - 1)) != 0) {
        return 0;
    }
    return ((significand >> fractionBits) & 1) != 0 ? 1 : 2;
}

// |x|^n exactly, when n is a whole number from 1 to 127 and the odd part of
// the result fits in 128 bits, or x is a power of two: then the one rounding
// gives ties exactly as the exact value does (27-bit odd numbers squared, for
// one, fall exactly halfway between two doubles).
bool ExactPower(double x, double y, Wide& result) {
    const std::uint64_t bits = BitsOf(x);
    const std::uint64_t yBits = BitsOf(y);
    const int yExponent = static_cast<int>((yBits >> 52) & 0x7FF);
    if (yExponent > 1023 + 20) {
        return false;
    }
    const long long n = static_cast<long long>(y);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t odd = bits & ((std::uint64_t{1} << 52) - 1);
    int scale = -1074;
    if (exponent != 0) {
        odd |= std::uint64_t{1} << 52;
        scale = exponent - 1075;
    }
    const int trailing = __builtin_ctzll(odd);
    odd >>= trailing;
    scale += trailing;
    if (odd == 1) {
        result = Wide{U128{1} << 127, static_cast<int>(scale * n), false};
        return true;
    }
    if (n < 1 || n > 127) {
        return false;
    }
    U128 power = 1;
    for (long long i = 0; i < n; ++i) {
        if (power > (~U128{0}) / odd) {
            return false;
        }
        power *= odd;
    }
    result = Normalized(power, 127 + static_cast<int>(scale * n), false);
    return true;
}

// |x|^n for a whole n with 0 < |n| <= 1024, by squaring and multiplying in
// 128 bits (then one reciprocal for a negative n), when the result is a
// normal double that its rounding leaves in no doubt. Each of the at most
// 21 operations truncates by less than 2^-126 of its value, and squaring
// doubles the error a factor brings, so the result is within (n + 21) *
// 2^-126, at most 2^-114, of |x|^n. When it lies farther than 2^-104 from
// a midpoint between two doubles, the exact value, and the logarithm and
// exponential's answer too (whose error, that of y ln x at most 710, stays
// below 2^-110), round to the same double as it does; false otherwise (in all but about one result
// in 2^50) and for results outside the normal range, to take that path instead.
bool IntegerPower(double x, double y, Wide& result) {
    if (y > 1024 || y < -1024) {
        return false;
    }
    const long long n = static_cast<long long>(y);
    unsigned long long k = static_cast<unsigned long long>(n < 0 ? -n : n);
    Wide square = WideFromDouble(x);
    Wide power;
    bool first = true;
    for (;;) {
        if ((k & 1) != 0) {
            power = first ? square : Multiply(power, square);
            first = false;
        }
        k >>= 1;
        if (k == 0) {
            break;
        }
        square = Multiply(square, square);
    }
    if (n < 0) {
        power = Reciprocal(power);
    }
    const long long biased = static_cast<long long>(power.e) + 1023;
    if (biased < 1 || biased > 2046) {
        return false;
    }
    // The 75 bits below the double's 53, against their midpoint.
    const U128 below = power.m & ((U128{1} << 75) - 1);
    const U128 half = U128{1} << 74;
    const U128 distance = below > half ? below - half : half - below;
    if (distance < (U128{1} << 24)) {
        return false;
    }
    result = power;
    return true;
}

}  // namespace

double PowDouble(double x, double y) {
    const std::uint64_t xBits = BitsOf(x);
    const std::uint64_t yBits = BitsOf(y);
    const std::uint64_t xMagnitude = xBits & 0x7FFFFFFFFFFFFFFFULL;
    const std::uint64_t yMagnitude = yBits & 0x7FFFFFFFFFFFFFFFULL;
    const std::uint64_t oneBits = 0x3FF0000000000000ULL;
    if (yMagnitude == 0 || xBits == oneBits) {
        return 1.0;
    }
    if (IsNaNDouble(xBits)) {
        return QuietedDouble(xBits);
    }
    if (IsNaNDouble(yBits)) {
        return QuietedDouble(yBits);
    }
    const bool xNegative = (xBits >> 63) != 0;
    const bool yNegative = (yBits >> 63) != 0;
    if (yMagnitude == kInfinityDouble) {
        if (xMagnitude == oneBits) {
            return 1.0;
        }
        const bool large = xMagnitude > oneBits;
        return (large != yNegative) ? DoubleOf(kInfinityDouble) : 0.0;
    }
    const int yKind = IntegerKind(yBits);
    const bool oddInteger = yKind == 1;
    const std::uint64_t resultSign = (xNegative && oddInteger) ? 0x8000000000000000ULL : 0;
    if (xMagnitude == 0 || xMagnitude == kInfinityDouble) {
        const bool infinite = (xMagnitude == 0) == yNegative;
        return DoubleOf(resultSign | (infinite ? kInfinityDouble : 0));
    }
    if (xNegative && yKind == 0) {
        return DoubleOf(kDefaultNaNDouble);
    }
    const double magnitude = DoubleOf(xMagnitude);
    Wide result;
    if (yKind != 0 && ExactPower(magnitude, y, result)) {
        // glibc's pow, whose answers these stand in for, rounds most exact
        // results that lie halfway between two doubles away from zero (3^34,
        // 10^23), but squares and powers of two to even: a sticky bit below
        // the halfway point does the former, and changes no result that is
        // not halfway.
        if (y != 2 && (BitsOf(magnitude) & ((std::uint64_t{1} << 52) - 1)) != 0) {
            result.m |= 1;
        }
    } else if (yKind == 0 || !IntegerPower(magnitude, y, result)) {
        const Wide t = Multiply(WideFromDouble(y), LogCore(WideFromDouble(magnitude)));
        if (t.m != 0 && t.e >= 11) {
            // beyond 2^11 the result is infinite or below half the smallest denormal
            return DoubleOf(resultSign | (t.negative ? 0 : kInfinityDouble));
        }
        result = ExpCore(t);
    }
    result.negative = resultSign != 0;
    return ToDouble(result);
}

}  // namespace evalcalc::soft
