// The answer to reset of a smart card, read by ISO/IEC 7816-3 (section 8): a pure function
// over at most 33 bytes that never reads past them, whatever T0 and the TDi bytes announce.
#pragma once

#include <string>
#include <vector>

#include "qz_common.h"

#define QZ_DEMO_SMC_ATR_MAX 33

typedef struct {
    QZ_U8 u8FI, u8DI;      // TA1's indices (1 and 1 by default)
    QZ_U16 u16Fi, u16Di;   // their values from the tables (372 and 1)
    QZ_U8 u8N;             // TC1, the extra guard time
    QZ_U8 u8WI;            // TC2, the waiting-time integer (10)
    QZ_U8 u8CWI, u8BWI;    // TB3 and later (13 and 4)
    QZ_U8 u8T;             // the protocol of the last TDi (T=15 marks global bytes, never a protocol)
    QZ_BOOL bSpecific;     // TA2 present with bit 4 clear
    QZ_BOOL bTa2;
    QZ_U8 u8Ta2;
    QZ_BOOL bIfsc;
    QZ_U8 u8Ifsc;
    QZ_BOOL bRcType;
    QZ_U8 u8RcType;        // 0 LRC, 1 CRC
    QZ_BOOL bTruncated;    // the ATR ends where a further group of interface bytes should begin
    QZ_BOOL bTck;          // a protocol other than T=0 is announced: the last byte is TCK
    QZ_U8 u8K;             // historical bytes announced by T0
    QZ_U8 u8HistOffset;    // where the historical bytes start
    QZ_U8 u8HistLen;       // how many of them the ATR holds (at most K, before TCK)
    std::vector<std::string> lines;  // what the test prints of the parse, in byte order
} QZ_DEMO_SMC_AtrInfo_t;

// Parses u8Len bytes (at most 33 are read) of pu8Atr.
void QZ_DEMO_SMC_ParseAtrBytes(const QZ_U8* pu8Atr, QZ_U8 u8Len, QZ_DEMO_SMC_AtrInfo_t* pstInfo);

// The waiting times of a parse, in etu: for T=1 the guard time (N 255 counts as 0), CWT and
// BWT; otherwise the guard time N and WT = 960 x WI kept to 16 bits.
typedef struct {
    QZ_U8 u8Egt;
    QZ_U16 u16Wt;  // CWT for T=1
    QZ_U32 u32Bwt; // T=1 only
} QZ_DEMO_SMC_Timing_t;
QZ_DEMO_SMC_Timing_t QZ_DEMO_SMC_TimingOf(const QZ_DEMO_SMC_AtrInfo_t* pstInfo);
