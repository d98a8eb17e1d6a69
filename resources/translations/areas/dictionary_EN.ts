<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>ChangeDatWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Current Dat:  </source>
        <translation>Current Dat:  </translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Note:&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Click &amp;quot;OK&amp;quot; to switch the dat file. After switching, the program&lt;/p&gt;&lt;p&gt;will not automatically switch the dat file based on the software&lt;/p&gt;&lt;p&gt;version during this session. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-weight:600;&quot;&gt;Note:&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Click &amp;quot;OK&amp;quot; to switch the dat file. After switching, the program&lt;/p&gt;&lt;p&gt;will not automatically switch the dat file based on the software&lt;/p&gt;&lt;p&gt;version during this session. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Select File</translation>
    </message>
    <message>
        <source>Dat3 File(*.dat3)</source>
        <translation>Dat3 File(*.dat3)</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>The selected file does not exist.</source>
        <translation>The selected file does not exist.</translation>
    </message>
    <message>
        <source>The selected file is not a valid dictionary file.</source>
        <translation>The selected file is not a valid dictionary file.</translation>
    </message>
</context>
<context>
    <name>DictionaryWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Sub.</source>
        <translation>Sub.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Data Type</source>
        <translation>Data Type</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Help: </source>
        <translation>Help: </translation>
    </message>
    <message>
        <source>ModBus: </source>
        <translation>ModBus: </translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Can&apos;t add a String!</source>
        <translation>Can&apos;t add a String!</translation>
    </message>
</context>
</TS>
