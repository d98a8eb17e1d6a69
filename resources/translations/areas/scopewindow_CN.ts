<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>You should connect driver first!</source>
        <translation>请先连接驱动器！</translation>
    </message>
    <message>
        <source>You should select at least one channel</source>
        <translation>请至少选择一个通道</translation>
    </message>
    <message>
        <source>%1 in channels CH%2</source>
        <translation>%1 位于通道 CH%2</translation>
    </message>
    <message>
        <source>Duplicate channels detected: %1.</source>
        <translation>检测到重复通道：%1。</translation>
    </message>
    <message>
        <source>The drive refused to start the recording: %1</source>
        <translation>驱动器拒绝开始录制：%1</translation>
    </message>
    <message>
        <source>The drive refused to upload the recording: %1</source>
        <translation>驱动器拒绝上传录制数据：%1</translation>
    </message>
    <message>
        <source>The upload of the recording was cut: %1 of %2 rows received.</source>
        <translation>录波数据上传被中断：已收到 %1 行，共 %2 行。</translation>
    </message>
    <message>
        <source>The upload of the recording was cut after %1 rows.</source>
        <translation>录波数据上传在 %1 行后被中断。</translation>
    </message>
    <message>
        <source>The upload of the recording was stopped: %1 of %2 rows received.</source>
        <translation>录波数据上传已停止：已收到 %1 行，共 %2 行。</translation>
    </message>
    <message>
        <source>The upload of the recording was stopped after %1 rows.</source>
        <translation>录波数据上传在 %1 行后停止。</translation>
    </message>
    <message>
        <source>The trigger source has not been read from the drive yet: nothing was written.</source>
        <translation>尚未从驱动器读到触发源：未写入任何值。</translation>
    </message>
    <message>
        <source>The upload of the recording failed: %1 of %2 rows received.</source>
        <translation>录波数据上传失败：已收到 %1 行，共 %2 行。</translation>
    </message>
    <message>
        <source>The upload of the recording failed after %1 rows.</source>
        <translation>录波数据上传在 %1 行后失败。</translation>
    </message>
    <message>
        <source>CH%1 and CH%2</source>
        <translation>CH%1 和 CH%2</translation>
    </message>
    <message>
        <source>%1 cannot both record a 32-bit object: the drive records one 32-bit object for CH1 and CH2 and one for CH3 and CH4.</source>
        <translation>%1 不能同时记录32位对象：驱动器为 CH1 和 CH2 只记录一个32位对象，CH3 和 CH4 也是如此。</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please enter a whole number from %1 to %2.</source>
        <translation>请输入 %1 到 %2 之间的整数。</translation>
    </message>
    <message>
        <source>Please input a Hex Value, and the value cannot greater than FFFFFFFF!</source>
        <translation>请输入十六进制数值，且不能大于FFFFFFFF！</translation>
    </message>
    <message>
        <source>The drive sent a segment out of place.</source>
        <translation>驱动器发送了顺序错误的数据段。</translation>
    </message>
    <message>
        <source>The drive sent more bytes than the recording holds.</source>
        <translation>驱动器发送的字节数多于录波数据的字节数。</translation>
    </message>
    <message>
        <source>The drive announced more bytes than it sent.</source>
        <translation>驱动器声明的字节数多于实际发送的字节数。</translation>
    </message>
    <message>
        <source>The drive announced more bytes than the recording holds.</source>
        <translation>驱动器声明的字节数多于录波数据的字节数。</translation>
    </message>
    <message>
        <source>The drive sent nothing that moved the upload on for %1 s.</source>
        <translation>驱动器在 %1 秒内没有发送可使上传继续的数据。</translation>
    </message>
    <message>
        <source>The drive&apos;s recording holds other rows than its sample count says.</source>
        <translation>驱动器录波数据的行数与其采样数不符。</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 采样点</translation>
    </message>
</context>
</TS>
