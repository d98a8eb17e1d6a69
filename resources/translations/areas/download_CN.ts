<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>CANDownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>加载文件</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>当前FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>软件版本:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>注意:如果在下载过程中通讯中断，请先对驱动器重新上电，然后点击[下载]按钮，最后打开串口。否则无法下载。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>你应该先加载固件!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>下载已停止</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin 文件(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>无法打开固件文件 %1！</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>选择Vorin文件</translation>
    </message>
</context>
<context>
    <name>DownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>RS232_DownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>加载文件</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>当前FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>软件版本:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>注意:如果在下载过程中通讯中断，请先对驱动器重新上电，然后点击[下载]按钮，最后打开串口。否则无法下载。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>你应该先加载固件!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>下载已停止</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin 文件(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>无法打开固件文件 %1！</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>RS232 Download </source>
        <translation>RS232下载</translation>
    </message>
</context>
<context>
    <name>RS485DownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>加载文件</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>当前FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>软件版本:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>注意:如果在下载过程中通讯中断，请先对驱动器重新上电，然后点击[下载]按钮，最后打开串口。否则无法下载。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>你应该先加载固件!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>下载已停止</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin 文件(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>无法打开固件文件 %1！</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>选择Vorin文件</translation>
    </message>
    <message>
        <source>To boost download speed with 485, adjust the 485 port as follows: 
1.Device Manager -&gt; 2.Port Properties -&gt; 3.Port Settings -&gt; 4.Advanced
 -&gt; 5.Set Latency Timer(milliseconds) to 1.</source>
        <translation>为了提高速率，需要对485端口做如下设置：
1.设备管理器 -&gt; 2.端口属性 -&gt; 3.端口设置 -&gt; 4.高级 
-&gt; 5.延时计时器（毫秒）设置为 1。</translation>
    </message>
</context>
</TS>
