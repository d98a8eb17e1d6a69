<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>CANDownloadWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>Load File</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>Current FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>SoftWare Version:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>You should load firmware first!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>Download stopped!</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin Files(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>Cannot open the firmware file %1!</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>Select Vorin File</translation>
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
        <translation>Load File</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>Current FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>SoftWare Version:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>You should load firmware first!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>Download stopped!</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin Files(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>Cannot open the firmware file %1!</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>Select Vorin File</translation>
    </message>
    <message>
        <source>RS232 Download </source>
        <translation>RS232 Download </translation>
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
        <translation>Load File</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Current FW CRC:</source>
        <translation>Current FW CRC:</translation>
    </message>
    <message>
        <source>SoftWare Version:</source>
        <translation>SoftWare Version:</translation>
    </message>
    <message>
        <source>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</source>
        <translation>Note: if the communication break while downloading, please first power-on
 again, then press [Download] button, and finally connect. Otherwise will fail.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>You should load firmware first!</source>
        <translation>You should load firmware first!</translation>
    </message>
    <message>
        <source>Download stopped!</source>
        <translation>Download stopped!</translation>
    </message>
    <message>
        <source>Vorin Files(*.Vorin)</source>
        <translation>Vorin Files(*.Vorin)</translation>
    </message>
    <message>
        <source>Cannot open the firmware file %1!</source>
        <translation>Cannot open the firmware file %1!</translation>
    </message>
    <message>
        <source>Select Vorin File</source>
        <translation>Select Vorin File</translation>
    </message>
    <message>
        <source>To boost download speed with 485, adjust the 485 port as follows: 
1.Device Manager -&gt; 2.Port Properties -&gt; 3.Port Settings -&gt; 4.Advanced
 -&gt; 5.Set Latency Timer(milliseconds) to 1.</source>
        <translation>To boost download speed with 485, adjust the 485 port as follows: 
1.Device Manager -&gt; 2.Port Properties -&gt; 3.Port Settings -&gt; 4.Advanced
 -&gt; 5.Set Latency Timer(milliseconds) to 1.</translation>
    </message>
</context>
</TS>
