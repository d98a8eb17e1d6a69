<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DCF_ConverterWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Read From
 Driver</source>
        <translation>从驱动器
 读取</translation>
    </message>
    <message>
        <source>Save to File</source>
        <translation>保存到文件</translation>
    </message>
    <message>
        <source>Select CDO File</source>
        <translation>选择CDO文件</translation>
    </message>
    <message>
        <source>cdo(*.cdo)</source>
        <translation>cdo(*.cdo)</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>The length of %1 in line %2 is not 8!</source>
        <translation>第%2行的%1长度不是8！</translation>
    </message>
    <message>
        <source>The size of %1 in line %2 should be %3!</source>
        <translation>第%2行的%1大小应为%3！</translation>
    </message>
    <message>
        <source>The size %1 of %2 in the dictionary is not a hexadecimal number!</source>
        <translation>字典中%2的大小%1不是十六进制数！</translation>
    </message>
    <message>
        <source>You should load cdo file first!</source>
        <translation>请先加载cdo文件！</translation>
    </message>
    <message>
        <source>You should connect to driver first!</source>
        <translation>请先连接驱动器！</translation>
    </message>
    <message>
        <source>The scratch database cannot be written: %1</source>
        <translation>无法写入临时数据库：%1</translation>
    </message>
    <message>
        <source>The file is too large!</source>
        <translation>文件过大！</translation>
    </message>
    <message>
        <source>Save DCF File</source>
        <translation>保存DCF文件</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 已存在，是否替换？</translation>
    </message>
    <message>
        <source>File saved successfully!</source>
        <translation>文件保存成功！</translation>
    </message>
    <message>
        <source>Failed to write the DCF file %1.</source>
        <translation>写入DCF文件%1失败。</translation>
    </message>
</context>
<context>
    <name>ConvertDCFWidget</name>
    <message>
        <source>DCF Converter</source>
        <translation>DCF转换器</translation>
    </message>
    <message>
        <source>  Header File:</source>
        <translation>  头文件：</translation>
    </message>
    <message>
        <source>  CDO Input:</source>
        <translation>  CDO输入：</translation>
    </message>
    <message>
        <source>DCF Output:</source>
        <translation>DCF输出：</translation>
    </message>
    <message>
        <source>DCF File Name:</source>
        <translation>DCF文件名：</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>Select Header File</source>
        <translation>选择头文件</translation>
    </message>
    <message>
        <source>Header Files(*.txt)</source>
        <translation>头文件(*.txt)</translation>
    </message>
    <message>
        <source>Select CDO File</source>
        <translation>选择CDO文件</translation>
    </message>
    <message>
        <source>cdo(*.cdo)</source>
        <translation>cdo(*.cdo)</translation>
    </message>
    <message>
        <source>Select DCF Folder</source>
        <translation>选择DCF文件夹</translation>
    </message>
    <message>
        <source>Please select the CDO file!</source>
        <translation>请选择CDO文件！</translation>
    </message>
    <message>
        <source>The CDO file is not exist!</source>
        <translation>CDO文件不存在！</translation>
    </message>
    <message>
        <source>Please select the DCF folder!</source>
        <translation>请选择DCF文件夹！</translation>
    </message>
    <message>
        <source>The DCF Output folder is not exist!</source>
        <translation>DCF输出文件夹不存在！</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Cannot read the CDO file!</source>
        <translation>无法读取CDO文件！</translation>
    </message>
    <message>
        <source>Failed to write the DCF file %1.</source>
        <translation>写入DCF文件%1失败。</translation>
    </message>
    <message>
        <source>The length of %1 in line %2 is not 8!</source>
        <translation>第%2行的%1长度不是8！</translation>
    </message>
    <message>
        <source>The size of %1 in line %2 should be %3!</source>
        <translation>第%2行的%1大小应为%3！</translation>
    </message>
</context>
<context>
    <name>DcfAboutWidget</name>
    <message>
        <source>This software uses the Qt open-source application framework under the terms of the %1. Qt is licensed under the GNU Lesser General Public License, version 3. More information can be found at %2</source>
        <translation>本软件在%1条款下使用Qt框架。Qt是自由且开放源代码的软件，在GNU宽通用公共许可证（LGPL version3）条款下发布。更多信息可查看%2</translation>
    </message>
</context>
</TS>
