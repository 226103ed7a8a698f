// IIC demo: the write-and-read tests, the auto test, init flows and the console commands.
#include "board/qz_demo_iic.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// At this starting level only error blocks print; warning, information and pass blocks need a
// higher level from SetDemoDebugLevel.
QZ_U8 _u8IicDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Static storage starts these at 0, while the commands test for QZ_INVALID_HANDLE as the empty
// mark. VariableInit writes that mark, so run it before the first console command.
QZ_HANDLE _hIICOpen[QZ_DEMO_IIC_SLOTS];
QZ_HANDLE _hIICGet[QZ_DEMO_IIC_SLOTS];
QZ_HANDLE _hIICDup[QZ_DEMO_IIC_SLOTS];
QZ_U32 _u32IICOpenCnt[QZ_DEMO_IIC_SLOTS];
QZ_U32 _u32IICGetCnt[QZ_DEMO_IIC_SLOTS];
QZ_U32 _u32IICDupCnt[QZ_DEMO_IIC_SLOTS];

namespace {
const char kTag[] = "qz_demo_iic";
constexpr QZ_U16 kSlave = 0xC0;
// The requests point straight into this array instead of copying it, so a change here reaches
// requests that were already built.
QZ_U8 _au8IicTestBytes[4] = {0x21, 0x23, 0x25, 0x80};  // three register-address bytes, then the data
// Static storage keeps this address valid for the read request kept below, which outlives the
// function that builds it.
QZ_U8 _u8IicReadBuf = 0;
// Both kept requests have null pointers and zero lengths until Demo_init fills them.
QZ_IIC_Request_t _stIicWriteReq{};
QZ_IIC_Request_t _stIicReadReq{};

// The description is built once, on the first call. It holds the address of the message level, so
// a level set later takes effect without rebuilding it.
const qz_demo_family::Tables& tables() {
    // The values are matched to the fields by position. The three handle arrays share one type, as
    // do the three counters, so a swapped pair would compile and mix up the handle kinds.
    static const qz_demo_family::Tables t{kTag,     &_u8IicDemoDbgLevel, QZ_DEMO_IIC_SLOTS, _hIICOpen,     _hIICGet,
                                          _hIICDup, _u32IICOpenCnt,      _u32IICGetCnt,     _u32IICDupCnt};
    return t;
}

// The braces zero every field that is not set below, so no stray stack bytes reach the library;
// the size field is taken from the record itself and follows its type.
QZ_IIC_InitParams_t init_record(QZ_U32 word) {
    QZ_IIC_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.u32Param = word;
    return r;
}
QZ_IIC_OpenParams_t open_record(QZ_U32 gid) {
    QZ_IIC_OpenParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.u32GroupId = gid;
    return r;
}
// The four test bytes are split in place: elements 0 to 2 are the address (count 3) and element 3
// is the single data byte (length 1).
QZ_IIC_Request_t write_request() {
    QZ_IIC_Request_t q{};
    q.u16SlaveAddr = kSlave;
    q.u8AddrCount = 3;
    q.pu8Addr = _au8IicTestBytes;
    q.u16DataLen = 1;
    q.pu8Data = &_au8IicTestBytes[3];
    return q;
}
// Slave, address and length are copied from the write, so the read goes to the same place. Only
// the buffer differs; it holds one byte, so a longer length needs a larger buffer.
QZ_IIC_Request_t read_request() {
    QZ_IIC_Request_t q = write_request();
    q.pu8Data = &_u8IicReadBuf;
    return q;
}
}  // namespace

// ---------------------------------------------------------------- tests and flows

QZ_U32 QZ_DEMO_IIC_Start(void) {
    // The name is kept in a variable because __FUNCTION__ inside the lambda would name the
    // lambda's own call operator.
    const char* fn = "QZ_DEMO_IIC_Start";
    QZ_HANDLE hIic = QZ_INVALID_HANDLE;
    // The line is passed in so that the verdict names the step that failed. The first failure ends
    // this test with 255, and the later steps do not run.
    auto fail = [fn](int line) {
        blk::verdict(false, kTag, line, fn);
        return 255u;
    };
    QZ_IIC_InitParams_t init = init_record(1);
    // QZ_HAS_INITED is a failure here, unlike in QZ_DEMO_IIC_Init, so the test has to start with
    // the library not yet initialised.
    if (QZ_IIC_Init(&init) != QZ_OK) return fail(__LINE__);
    QZ_IIC_OpenParams_t open = open_record(0);
    if (QZ_IIC_Open(&open, &hIic) != QZ_OK) return fail(__LINE__);
    if (QZ_IIC_SetSpeed(hIic, 2) != QZ_OK) return fail(__LINE__);
    QZ_IIC_Request_t wr = write_request();
    if (QZ_IIC_Write(hIic, &wr) != QZ_OK) return fail(__LINE__);
    QZ_IIC_Request_t rd = read_request();
    if (QZ_IIC_Read(hIic, &rd) != QZ_OK) return fail(__LINE__);
    // The byte read is only printed, not compared with the one written; a pass means that each
    // call returned QZ_OK.
    std::printf("===> Read data :%u\n", _u8IicReadBuf);
    if (QZ_IIC_Close(hIic) != QZ_OK) return fail(__LINE__);
    if (QZ_IIC_DeInit() != QZ_OK) return fail(__LINE__);
    blk::verdict(true, kTag, __LINE__, fn);
    return 0;
}

// Rebuilds both kept requests from the test bytes; QZ_DEMO_SWIIC_Start calls it first because its
// write and read use them.
void Demo_init(void) {
    _stIicWriteReq = write_request();
    _stIicReadReq = read_request();
}

// Every failing step prints its fail line and the test goes on (the open excepted); the pass
// line comes only when nothing failed, and the handle is closed before the de-init.
QZ_U32 QZ_DEMO_SWIIC_Start(void) {
    const char* fn = "QZ_DEMO_SWIIC_Start";
    QZ_HANDLE hIic = 0;
    bool ok = true;
    // It clears the shared flag by reference and also returns the outcome, so a caller can go on
    // after a failure or, as at the open, stop.
    auto step = [&](QZ_RESULT r, int line) {
        if (r == QZ_OK) return true;
        ok = false;
        blk::verdict(false, kTag, line, fn);
        return false;
    };
    Demo_init();
    QZ_IIC_InitParams_t init = init_record(0);
    step(QZ_IIC_Init(&init), __LINE__);
    QZ_IIC_OpenParams_t open = open_record(0);
    // The remaining bus steps all need the handle, so this is the one failure that ends the test
    // early.
    if (!step(QZ_IIC_Open(&open, &hIic), __LINE__)) return 255;
    step(QZ_IIC_SetSpeed(hIic, 100), __LINE__);
    step(QZ_IIC_Write(hIic, &_stIicWriteReq), __LINE__);
    step(QZ_IIC_Read(hIic, &_stIicReadReq), __LINE__);
    step(QZ_IIC_Close(hIic), __LINE__);
    step(QZ_IIC_DeInit(), __LINE__);
    // Each failed step has already printed its own line, so no further verdict is added here.
    if (!ok) return 255;
    blk::verdict(true, kTag, __LINE__, fn);
    return 0;
}

QZ_U32 Auto_Test_Iic_main(void) { return QZ_DEMO_IIC_Start(); }

// The result is 0 whatever the test gave; the outcome is in the verdict line.
int DEMO_IIC_main(int, char**) {
    QZ_DEMO_IIC_Start();
    return 0;
}

QZ_U32 QZ_DEMO_IIC_Init(void) {
    std::printf("enter QZ_DEMO_IIC_Init\n");
    QZ_IIC_InitParams_t init = init_record(1);
    QZ_RESULT r = QZ_IIC_Init(&init);
    // An earlier initialisation counts as a pass, so the flow can be repeated without a de-init in
    // between.
    if (r == QZ_OK || r == QZ_HAS_INITED) return 1;
    std::printf("[%s][%d] QZ_IIC_Init failed!!!\n", __FUNCTION__, __LINE__);
    return 0;
}

QZ_U32 QZ_DEMO_IIC_DeInit(void) {
    std::printf("enter QZ_DEMO_IIC_DeInit\n");
    if (QZ_IIC_DeInit() == QZ_OK) return 1;
    std::printf("[%s][%d] QZ_IIC_DeInit failed!!!\n", __FUNCTION__, __LINE__);
    return 0;
}

void QZ_DEMO_SCRIPT_IIC_VariableInit(void) { tables().reset(); }

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_IIC_Init(void) {
    QZ_IIC_InitParams_t init = init_record(1);
    QZ_RESULT r = QZ_IIC_Init(&init);
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        blk::err_text(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    blk::pass(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_DeInit(void) {
    if (QZ_IIC_DeInit() != QZ_OK) {
        blk::err_text(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    blk::pass(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_Open(QZ_U32 u32IIcGid, QZ_U8 bGetHandleIfOpenFail) {
    // This check must come first, because open_into indexes the opened table without testing the
    // range.
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    // Name and line are taken here, outside the lambdas, so that the information block names this
    // command.
    const char* fn = __FUNCTION__;
    int line = __LINE__;
    return tables().open_into(
        fn, line, u32IIcGid, bGetHandleIfOpenFail,
        [u32IIcGid](QZ_HANDLE* slot) {
            QZ_IIC_OpenParams_t stOpenParams = open_record(u32IIcGid);
            return QZ_IIC_Open(&stOpenParams, slot);
        },
        [u32IIcGid](QZ_HANDLE* slot) { return QZ_IIC_GetHandle(u32IIcGid, slot); },
        "QZ_IIC_GetHandle(u32IIcGid, &_hIICOpen[u32IIcGid])",
        [fn, line, u32IIcGid] {
            // This runs for every successful command, also when the slot was already filled or the
            // fallback supplied the handle. It shows only from message level 3.
            char text[64];
            std::snprintf(text, sizeof text, "QZ_IIC_Open gID = %d success!\n", static_cast<int>(u32IIcGid));
            blk::info_text(_u8IicDemoDbgLevel, fn, line, text);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_Close(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    char text[64];
    // The text is built before the outcome is known because close() takes a plain pointer; it has
    // to live only until that call returns.
    std::snprintf(text, sizeof text, " failed to QZ_IIC_Close(pu8IICIndex = %u)!\n", u32IIcGid);
    // Opened handles are counted too: after three open commands the first two closes only lower
    // the counter, and the third calls QZ_IIC_Close.
    return tables().close(__FUNCTION__, __LINE__, u32IIcGid, eHandleType,
                          {true, qz_demo_family::InvalidClose::Warning}, [](QZ_HANDLE h) { return QZ_IIC_Close(h); },
                          text);
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_GetHandle(QZ_U32 u32IIcGid) {
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    // The element addresses are formed before take() runs, so the range check above has to stay
    // ahead of it. With no call text and five_ok left false, only QZ_OK passes and a failure shows
    // the bare tag.
    return tables().take(__FUNCTION__, __LINE__, &_hIICGet[u32IIcGid], &_u32IICGetCnt[u32IIcGid],
                         [u32IIcGid](QZ_HANDLE* slot) { return QZ_IIC_GetHandle(u32IIcGid, slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_DupHandle(QZ_U32 u32IIcGid, QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    // The source is the opened slot of the same group, whatever the got slot holds. It is read
    // only when the duplicate slot is empty.
    return tables().take(__FUNCTION__, __LINE__, &_hIICDup[u32IIcGid], &_u32IICDupCnt[u32IIcGid],
                         [u32IIcGid, bStrongRef](QZ_HANDLE* slot) {
                             return QZ_IIC_DupHandle(_hIICOpen[u32IIcGid], bStrongRef, slot);
                         });
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_SetSpeed(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Speed,
                                   QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    // Speeds 0 to 5 go on; 6 is refused before a handle is chosen, so no handle dump appears for
    // it. The unnamed last parameter is ignored, and the speed comes from the argument.
    if (u32Speed > 5) {
        blk::err_text(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    // With an unknown type this is the invalid handle, and the command still goes on, so the
    // result comes from QZ_IIC_SetSpeed.
    QZ_HANDLE hIic = tables().chosen(u32IIcGid, eHandleType, __FUNCTION__, __LINE__);
    if (QZ_IIC_SetSpeed(hIic, u32Speed) != QZ_OK) {
        blk::err_text(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    blk::pass(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// The group id is only range-checked and the handle type is ignored; neither reaches
// QZ_IIC_SetDebug.
QZ_U32 QZ_DEMO_SCRIPT_IIC_SetDebugLevel(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e, QZ_DBG_LEVEL_e eDbgLevel) {
    if (!tables().slot_ok(u32IIcGid, __FUNCTION__, __LINE__)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IIC_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                          QZ_IIC_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // The new level is stored first, so it already decides the closing block: 4 or 5 prints the
    // full pass block, 1 only the bare end line.
    _u8IicDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8IicDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
